// POSIX only: the temporary files that poll sweeps from an inbox are judged
// by their age, never by the pid in their name: a live writer's file stays
// whatever pid its name carries (a writer in another pid namespace names a
// process that is not there, or another one), and the file of a writer
// killed in the middle of its write goes once it is older than any write.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "platform/current_process.h"
#include "platform/process_liveness.h"
#include "store/store_files.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

// One pulse of a listener for bob, which sweeps bob's registration and inbox.
void poll_once(const fs::path& home) {
    const auto out =
        cli_command(home).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    ASSERT_EQ(out.code, 3) << out.standard_error;
}

void make_old(const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - store::stale_temporary_age -
                                  std::chrono::minutes(1));
}

TEST(poll_sweep, keeps_a_live_writers_temporary_file_whatever_pid_its_name_carries) {
    const sandbox_home home = make_home();
    const auto inbox = registration_path(home.path(), "bob") / "inbox";
    const auto self = platform::current_process_id();
    const std::string start = std::to_string(platform::process_start_time(self).value_or(0));
    // Being written now, by this process, under the names its writer could
    // give: its own pid, or a pid that names no process here (as one in
    // another pid namespace would).
    const fs::path files[] = {
        make_file(
            inbox / (".01.msg." + std::to_string(self) + "-" + start + "-0123456789abcdef.tmp"),
            "half"),
        make_file(inbox / (".02.msg." + std::to_string(unused_pid) + "-0-0123456789abcdef.tmp"),
                  "half"),
        make_file(registration_path(home.path(), "bob") /
                      (".info.json." + std::to_string(unused_pid) + ".tmp"),
                  "half"),
    };
    poll_once(home.path());
    for (const fs::path& file : files) {
        EXPECT_EQ(read_file(file), "half") << file;
    }
}

TEST(poll_sweep, removes_the_file_of_a_writer_killed_mid_write_once_it_is_older_than_any_write) {
    const sandbox_home home = make_home();
    const auto inbox = registration_path(home.path(), "bob") / "inbox";
    make_directories(inbox);
    // The writer: creates its temporary file as a send does, writes a part,
    // and is killed before the rename.
    const pid_t writer = ::fork();
    if (writer == 0) {
        const std::string name = ".01776556800000000000-" + std::to_string(::getpid()) + "-0.msg." +
                                 std::to_string(::getpid()) + "-0-0123456789abcdef.tmp";
        const int file = ::open((inbox / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (file >= 0 && ::write(file, "half", 4) == 4) {
            ::kill(::getpid(), SIGKILL);
        }
        ::_exit(1);
    }
    ASSERT_GT(writer, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer was killed";
    const auto left = inbox / (".01776556800000000000-" + std::to_string(writer) + "-0.msg." +
                               std::to_string(writer) + "-0-0123456789abcdef.tmp");
    ASSERT_EQ(read_file(left), "half");

    // Young, it may still be a live writer's as far as anyone can tell.
    poll_once(home.path());
    EXPECT_TRUE(fs::exists(left)) << "kept while younger than any write";

    make_old(left);
    poll_once(home.path());
    EXPECT_FALSE(fs::exists(left)) << "removed once older than any write";
}

}  // namespace
