// POSIX only: a listener is alive exactly while it holds its registration's
// lock, however it ended or wherever it runs. One row per way a listener ends
// or hides; each row is checked three times over, from a fresh home: what
// `list` says of it, whether a second `poll` is refused as a duplicate or
// registers, and whether a handoff child takes the registration over.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_processes_posix.h"
#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "platform/current_process.h"
#include "platform/directory.h"
#include "platform/process_liveness.h"
#include "registered_listener.h"
#include "store/listener_info.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

constexpr auto registration_wait = std::chrono::seconds(30);

// What a row leaves in place while a check runs: processes, killed (when
// still running) and reaped once the check is done, and a lock it holds.
struct scene {
    std::vector<pid_t> to_reap;
    std::optional<platform::file_lock> held;

    scene() = default;
    scene(const scene&) = delete;
    scene& operator=(const scene&) = delete;
    ~scene() {
        for (const pid_t pid : to_reap) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Starts `command` (with `prefix` before the program, as `unshare ...`) as a
// child of this process, its output thrown away, and returns its pid.
pid_t start_in_background(const cli_command& command, const std::vector<std::string>& prefix = {}) {
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child = start_child(command.process(), {nothing, nothing, nothing}, prefix);
    ::close(nothing);
    return child;
}

// The descriptor of bob's registration once a listener has registered in it;
// none after registration_wait.
std::optional<store::listener_info> registered_listener(const fs::path& home) {
    return listener_waiting::registered_listener(home, "bob", std::nullopt, registration_wait);
}

cli_command listener(const fs::path& home) {
    cli_command command(home);
    command.args({"poll", "bob", "listen", "--pulse-interval", "60"});
    return command;
}

// A listener started by this test, registered, then killed with SIGKILL.
// `reap`: waited for at once; otherwise a zombie until the check is done.
std::unique_ptr<scene> killed_listener(const fs::path& home, bool reap) {
    auto made = std::make_unique<scene>();
    const pid_t pid = start_in_background(listener(home));
    made->to_reap.push_back(pid);
    const auto info = registered_listener(home);
    EXPECT_TRUE(info && info->pid == static_cast<platform::process_id>(pid))
        << "the listener registered";
    ::kill(pid, SIGKILL);
    if (reap) {
        ::waitpid(pid, nullptr, 0);
        made->to_reap.clear();
        return made;
    }
    // Ended, and not reaped: its pid lives on as a zombie.
    const auto give_up = std::chrono::steady_clock::now() + registration_wait;
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto name_end = line.rfind(')');
        if (name_end != std::string::npos && line.compare(name_end, 3, ") Z") == 0) {
            break;
        }
        if (std::chrono::steady_clock::now() > give_up) {
            ADD_FAILURE() << "the killed listener did not become a zombie: " << line;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(platform::is_process_alive(static_cast<platform::process_id>(pid)))
        << "a zombie's pid still answers";
    return made;
}

// Why a listener cannot run in a pid namespace of its own here; none when it can.
std::optional<std::string> no_pid_namespace() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, 1);
        ::dup2(nothing, 2);
        ::execl("/usr/bin/unshare", "unshare", "--pid", "--fork", "true",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return std::nullopt;
    }
    return std::string("'unshare --pid --fork' is not allowed here (") +
           (WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "no /usr/bin/unshare"
                                                            : "needs privileges") +
           ")";
}

// A listener in a pid namespace of its own, where it is pid 1: a number
// that names another process (init) here. `kill`: killed once registered.
std::unique_ptr<scene> listener_in_another_pid_namespace(const fs::path& home, bool kill) {
    auto made = std::make_unique<scene>();
    // --kill-child: the listener ends with unshare, which the scene kills.
    const pid_t unshare = start_in_background(listener(home), {"unshare", "--pid", "--kill-child"});
    made->to_reap.push_back(unshare);
    const auto info = registered_listener(home);
    EXPECT_TRUE(info && info->pid == 1) << "the listener registered as pid 1 of its namespace";
    if (kill) {
        // The listener, not unshare: unshare then ends with it, and is reaped.
        const pid_t murl = only_child_of(unshare, registration_wait);
        EXPECT_GT(murl, 0);
        if (murl > 0) {
            ::kill(murl, SIGKILL);
        }
        ::waitpid(unshare, nullptr, 0);
        made->to_reap.clear();
        EXPECT_TRUE(platform::is_process_alive(1)) << "pid 1 here is alive all the same";
    }
    return made;
}

// A registration that murl wrote (judged by its lock) naming `pid` with the
// start time `start`, and the listener lock held by this test when `hold`.
std::unique_ptr<scene> lock_registration(const fs::path& home, platform::process_id pid,
                                         std::optional<std::uint64_t> start, bool hold) {
    auto made = std::make_unique<scene>();
    const auto registration = seed_listener(home, "bob", pid);
    auto info = store::listener_info_for("bob", "test");
    info.pid = pid;
    info.process_start = start;
    EXPECT_EQ(info.liveness, store::judged_by::lock);
    write_file(registration / "info.json", store::to_info_json(info));
    if (hold) {
        std::error_code error;
        const auto folder = platform::directory::open(registration, error);
        made->held = folder->lock("listener.lock", std::chrono::milliseconds(0), error);
        EXPECT_TRUE(made->held.has_value()) << error.message();
    }
    return made;
}

struct liveness_row {
    const char* way;
    std::unique_ptr<scene> (*setup)(const fs::path& home);
    bool alive;
    bool second_poll_refused;
    bool handoff_child_refused;
};

void PrintTo(const liveness_row& row, std::ostream* out) {
    *out << row.way;
}

const liveness_row rows[] = {
    {"ended_normally",
     [](const fs::path& home) {
         const auto out =
             cli_command(home).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
         EXPECT_EQ(out.code, 3) << out.standard_error;
         return std::make_unique<scene>();
     },
     false, false, false},
    {"killed_and_reaped", [](const fs::path& home) { return killed_listener(home, true); }, false,
     false, false},
    {"killed_and_not_reaped", [](const fs::path& home) { return killed_listener(home, false); },
     false, false, false},
    {"running_in_another_pid_namespace",
     [](const fs::path& home) { return listener_in_another_pid_namespace(home, false); }, true,
     true, true},
    {"killed_in_another_pid_namespace",
     [](const fs::path& home) { return listener_in_another_pid_namespace(home, true); }, false,
     false, false},
    // As a listener in another namespace looks from here without one: its
    // pid names no process here, and it holds its lock.
    {"holding_its_lock_under_a_pid_unknown_here",
     [](const fs::path& home) { return lock_registration(home, unused_pid, std::nullopt, true); },
     true, true, true},
    // Its pid and start time name this test process: a listener that ended
    // and whose pid was handed on (to a process with the same start time: as
    // close as a reuse can come).
    {"ended_and_its_pid_reused",
     [](const fs::path& home) {
         const auto self = platform::current_process_id();
         return lock_registration(home, self, platform::process_start_time(self), false);
     },
     false, false, false},
    // The handoff suite's format: no "liveness", judged by the pid alone.
    {"seeded_with_a_live_pid",
     [](const fs::path& home) {
         seed_listener(home, "bob");
         return std::make_unique<scene>();
     },
     true, true, false},
    {"seeded_with_a_dead_pid",
     [](const fs::path& home) {
         seed_listener(home, "bob", unused_pid);
         return std::make_unique<scene>();
     },
     false, false, false},
};

class listener_that : public testing::TestWithParam<liveness_row> {
protected:
    void SetUp() override {
        if (std::string(GetParam().way).find("pid_namespace") != std::string::npos) {
            if (const auto why = no_pid_namespace()) {
                GTEST_SKIP() << *why;
            }
        }
    }
};

// What a poll's run says about being refused: exit 1 with "DUPLICATE:bob",
// or registering and listening for its pulse (exit 3).
void expect_refused(const handoff_integration::captured_output& out, bool refused) {
    EXPECT_EQ(contains(out.standard_error, "DUPLICATE:bob"), refused) << out.standard_error;
    EXPECT_EQ(out.code, refused ? 1 : 3) << out.standard_error;
}

TEST_P(listener_that, is_alive_exactly_while_it_holds_its_registration) {
    const liveness_row& row = GetParam();
    {
        SCOPED_TRACE("list");
        const sandbox_home home = make_home();
        const auto made = row.setup(home.path());
        const auto out = cli_command(home.path()).args({"list"}).capture();
        EXPECT_EQ(out.code, 0) << out.standard_error;
        EXPECT_TRUE(contains(out.standard_output, row.alive ? " alive=yes " : " alive=no "))
            << out.standard_output;
    }
    {
        SCOPED_TRACE("a second poll");
        const sandbox_home home = make_home();
        const auto made = row.setup(home.path());
        expect_refused(cli_command(home.path())
                           .args({"poll", "bob", "listen", "--pulse-interval", "1"})
                           .capture(),
                       row.second_poll_refused);
    }
    {
        SCOPED_TRACE("a handoff child");
        const sandbox_home home = make_home();
        const auto made = row.setup(home.path());
        expect_refused(cli_command(home.path())
                           .env("MURL_HANDOFF_CHILD", "1")
                           .args({"poll", "bob", "listen", "--pulse-interval", "1"})
                           .capture(),
                       row.handoff_child_refused);
    }
}

INSTANTIATE_TEST_SUITE_P(murl, listener_that, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<liveness_row>& row) {
                             return std::string(row.param.way);
                         });

}  // namespace
