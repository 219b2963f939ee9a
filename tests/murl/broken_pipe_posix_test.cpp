// A reader of standard output that went away (`murl list | head -0`, a
// program that closed its end) is a failed write like any other: murl says
// `murl: writing standard output: Broken pipe` and exits 1, rather than
// ending silently by SIGPIPE (exit 141 in a shell). What it was about to
// print stays in the store, and a listener leaves its registration released.
// A relaying poll ends as the murl it relays to did.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli_child_posix.h"
#include "fixtures/cli_command.h"
#include "fixtures/files.h"
#include "fixtures/sandbox_home.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

struct ended_run {
    int code = -1;  // 128 + n when signal n ended it
    std::string standard_error;
};

// Runs `command` with standard output a pipe whose reader has already gone.
ended_run run_into_a_closed_pipe(const cli_command& command, const fs::path& error_file) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    ::close(ends[0]);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int err = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t child = start_cli_child(command, nothing, ends[1], err);
    ::close(ends[1]);
    ::close(nothing);
    ::close(err);
    int status = 0;
    ::waitpid(child, &status, 0);
    return ended_run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                     read_file(error_file)};
}

struct broken_pipe_row {
    const char* rule;
    std::vector<std::string> args;
    std::size_t messages_after = 1;  // in bob's inbox once the run ended
    // A newer murl is installed: forwarded to at start-up, or, with
    // TREL_TRAMPOLINE_GUARD=1, relayed to by poll.
    bool newer_murl = false;
    bool forward = false;
};

void PrintTo(const broken_pipe_row& row, std::ostream* out) {
    *out << row.rule;
}

class output_into_a_closed_pipe : public testing::TestWithParam<broken_pipe_row> {};

TEST_P(output_into_a_closed_pipe, says_so_and_exits_1_with_the_message_kept) {
    const broken_pipe_row& row = GetParam();
    const sandbox_home home = make_home();
    if (row.newer_murl) {
        install_newer_cli(home.path());
    }
    // A message waiting, for poll and list to print.
    ASSERT_EQ(cli_command(home.path())
                  .env("TREL_TRAMPOLINE_GUARD", "1")
                  .args({"send", "bob", "waiting"})
                  .capture()
                  .code,
              0);
    cli_command command(home.path());
    if (!row.forward) {
        command.env("TREL_TRAMPOLINE_GUARD", "1");
    }
    for (const std::string& word : row.args) {
        command.arg(word);
    }
    const ended_run run = run_into_a_closed_pipe(command, home.path() / "stderr");
    EXPECT_EQ(run.code, 1) << run.standard_error;
    EXPECT_NE(run.standard_error.find("murl: writing standard output: Broken pipe\n"),
              std::string::npos)
        << run.standard_error;

    const auto listed =
        cli_command(home.path()).env("TREL_TRAMPOLINE_GUARD", "1").args({"list"}).capture();
    EXPECT_NE(listed.standard_output.find("messages=" + std::to_string(row.messages_after)),
              std::string::npos)
        << "the message waiting and any sent stay: " << listed.standard_output;
    EXPECT_EQ(listed.standard_output.find("state=listener"), std::string::npos)
        << "a listener released its registration: " << listed.standard_output;
}

INSTANTIATE_TEST_SUITE_P(
    murl, output_into_a_closed_pipe,
    testing::Values(broken_pipe_row{"send", {"send", "bob", "sent"}, 2},
                    broken_pipe_row{"poll", {"poll", "bob", "listen", "--pulse-interval", "1"}},
                    broken_pipe_row{"poll_json",
                                    {"poll", "bob", "listen", "--pulse-interval", "1", "--json"}},
                    broken_pipe_row{"list", {"list"}},
                    broken_pipe_row{"poll_relayed_to_a_newer_murl",
                                    {"poll", "bob", "listen", "--pulse-interval", "1"},
                                    1,
                                    true},
                    broken_pipe_row{"list_forwarded_to_a_newer_murl", {"list"}, 1, true, true}),
    [](const testing::TestParamInfo<broken_pipe_row>& row) { return std::string(row.param.rule); });

}  // namespace
