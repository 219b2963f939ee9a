// What murl's store promises about storage and about other users, checked on
// the running system: a message and every folder made for it are on storage
// before send prints its name, in the order that makes a crash lose nothing
// half-done; and another user can neither read a message nor take a lock.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "platform/process.h"
#include "run_captured.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

// The program that traces system calls, when the machine has it.
std::optional<fs::path> tracer() {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        if (fs::exists(fs::path(dir) / "strace")) {
            return fs::path(dir) / "strace";
        }
    }
    return std::nullopt;
}

// The calls of `trace` (strace -y output) in order, one text each, with the
// result dropped: `fsync(3</a/b>)`.
std::vector<std::string> calls_in(const std::string& trace) {
    std::vector<std::string> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // "<pid> call(args) = result", the pid padded with blanks to a width
        // that depends on how many digits it has.
        const auto blank = line.find(' ');
        const auto call = line.find_first_not_of(' ', blank);
        const auto result = line.rfind(" = ");
        if (blank == std::string::npos || call == std::string::npos ||
            result == std::string::npos || result < call) {
            continue;
        }
        calls.push_back(line.substr(call, result - call));
    }
    return calls;
}

// Where in `calls` the first call starting with `prefix` and holding `part`
// stands, after `from`; calls.size() when none does.
std::size_t find_call(const std::vector<std::string>& calls, std::string_view prefix,
                      std::string_view part, std::size_t from = 0) {
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i].starts_with(prefix) && contains(calls[i], part)) {
            return i;
        }
    }
    return calls.size();
}

TEST(send_to_a_new_agent, puts_each_folder_and_the_message_on_storage_before_it_names_it) {
    const auto strace = tracer();
    if (!strace) {
        GTEST_SKIP() << "strace is not installed: the order of the flushes cannot be seen";
    }
    const sandbox_home home = make_home();
    const fs::path trace = home.path() / "trace.txt";
    const cli_command send = cli_command(home.path()).args({"send", "bob", "hello"});
    platform::process_spec traced = send.process();
    traced.arguments.insert(traced.arguments.begin(),
                            {"-f", "-y", "-o", trace.string(), "-e",
                             "trace=mkdir,mkdirat,fsync,fdatasync,rename,renameat,renameat2,write",
                             traced.program.string()});
    traced.program = *strace;
    std::error_code error;
    const auto out = handoff_integration::run_captured(traced, error);
    ASSERT_FALSE(error) << error.message();
    if (out.code != 0 && contains(out.standard_error, "ptrace")) {
        GTEST_SKIP() << "strace may not trace here: " << out.standard_error;
    }
    ASSERT_EQ(out.code, 0) << out.standard_error;
    const auto calls = calls_in(read_file(trace));
    const std::string root = data_root(home.path()).string();

    // Each folder made for the new agent is flushed in its parent, before the
    // next step: the data root, the murlery, the registration, the inbox.
    std::size_t at = 0;
    for (const auto& [made, parent] : std::vector<std::pair<std::string, std::string>>{
             {root, home.path().string()},
             {root + "/murlery", root},
             {root + "/murlery/bob", root + "/murlery"},
             {root + "/murlery/bob/inbox", root + "/murlery/bob"}}) {
        const std::string name = fs::path(made).filename().string();
        at = find_call(calls, "mkdir", "\"" + name + "\"", at);
        ASSERT_LT(at, calls.size()) << "no mkdir of " << made << " after the step before";
        at = find_call(calls, "fsync(", "<" + parent + ">", at);
        ASSERT_LT(at, calls.size()) << "the parent of " << made << " is not flushed after it";
    }
    // Then the message: its file flushed, renamed to its name, the inbox
    // flushed, and only then its name printed.
    const std::string inbox = root + "/murlery/bob/inbox";
    at = find_call(calls, "fsync(", inbox + "/.", at);
    ASSERT_LT(at, calls.size()) << "the message file is not flushed before the rename";
    at = find_call(calls, "rename", ".tmp", at);
    ASSERT_LT(at, calls.size()) << "no rename after the flush of the message file";
    at = find_call(calls, "fsync(", "<" + inbox + ">", at);
    ASSERT_LT(at, calls.size()) << "the inbox is not flushed after the rename";
    at = find_call(calls, "write(1", ".msg", at);
    EXPECT_LT(at, calls.size()) << "the name is not printed after everything is on storage";
}

// The uid and gid of the user nobody, who owns nothing here.
constexpr uid_t nobody = 65534;

// Runs `body` in a child process that has dropped to the user nobody, and
// returns what it returned (an exit code), or -1 when the child failed.
template <typename Body>
int as_another_user(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(a_store_under_a_permissive_umask, keeps_every_message_and_lock_from_other_users) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can start a process as another user";
    }
    const sandbox_home home = make_home();
    // Another user must at least reach the data root for the test to mean
    // anything: the sandbox itself is private.
    fs::permissions(home.path(), fs::perms::all);
    const mode_t before = ::umask(022);
    const auto sent = cli_command(home.path()).args({"send", "bob", "secret"}).capture();
    const auto polled =
        cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    ::umask(before);
    ASSERT_EQ(sent.code, 0) << sent.standard_error;
    ASSERT_EQ(polled.code, 0) << polled.standard_error;
    const fs::path registration = registration_path(home.path(), "bob");
    std::string name = sent.standard_output;
    name.pop_back();  // the line break
    const fs::path message = registration / "inbox" / name;
    ASSERT_TRUE(fs::is_regular_file(message));

    // 1: not even opened; 2: opened but locked; 0: refused.
    const auto may_read = [&] {
        const int fd = ::open(message.c_str(), O_RDONLY);
        return fd >= 0 ? 1 : 0;
    };
    const auto may_lock = [&] {
        const int fd = ::open((registration / ".lock").c_str(), O_RDONLY);
        if (fd < 0) {
            return 0;
        }
        return ::flock(fd, LOCK_SH | LOCK_NB) == 0 ? 2 : 1;
    };
    EXPECT_EQ(as_another_user(may_read), 0) << "another user reads the message";
    EXPECT_EQ(as_another_user(may_lock), 0) << "another user opens the registration's lock";

    // The control: the same user reading a file the test leaves open to all.
    const fs::path open_to_all = make_file(home.path() / "open.txt", "x");
    fs::permissions(open_to_all, fs::perms::all);
    EXPECT_EQ(as_another_user([&] { return ::open(open_to_all.c_str(), O_RDONLY) >= 0 ? 1 : 0; }),
              1)
        << "the child did not run as a user who can read what is open to all";
}

}  // namespace
