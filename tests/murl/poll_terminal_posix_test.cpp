// Text poll on a terminal shows a message's control characters escaped
// (murl::terminal_text), and writes the bytes unchanged anywhere else: the
// terminal is a pseudo-terminal made raw, so that what murl wrote comes back
// byte for byte. POSIX: Windows gives a console, not a pseudo-terminal, to a
// test that wants to read what was shown, so these rows are POSIX's.
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli_child_posix.h"
#include "fixtures/cli_command.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

// What `command` wrote to a raw pseudo-terminal as its standard output, and
// its exit code.
struct shown_output {
    std::string bytes;
    int code = -1;
};

shown_output run_on_terminal(const cli_command& command) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        throw std::system_error(errno, std::generic_category(), "posix_openpt");
    }
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal < 0) {
        throw std::system_error(errno, std::generic_category(), "opening the pseudo-terminal");
    }
    // Raw: no "\r\n" for "\n", so that the bytes read are the bytes written.
    termios mode{};
    ::tcgetattr(terminal, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(terminal, TCSANOW, &mode);
    const int nothing = ::open("/dev/null", O_RDWR);
    const pid_t pid = start_cli_child(command, nothing, terminal, nothing);
    ::close(terminal);
    ::close(nothing);
    shown_output shown;
    char buffer[4096];
    // Once the child has ended and closed its end, a read gives EIO.
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) {
            shown.bytes.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    shown.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return shown;
}

struct terminal_row {
    const char* rule;
    std::string bytes;  // the message's
    std::string shown;  // its text as the terminal shows it
};

void PrintTo(const terminal_row& row, std::ostream* out) {
    *out << row.rule;
}

class poll_on_a_terminal : public testing::TestWithParam<terminal_row> {};

TEST_P(poll_on_a_terminal, shows_controls_escaped_and_a_pipe_gets_the_bytes) {
    const terminal_row& row = GetParam();
    const sandbox_home home = make_home();
    make_file(registration_path(home.path(), "bob") / "inbox" / "a.msg", row.bytes);
    cli_command poll(home.path());
    poll.args({"poll", "bob", "listen", "--pulse-interval", "1"});
    const std::string header = "MESSAGE:a.msg bytes=" + std::to_string(row.bytes.size()) + "\n";

    const shown_output shown = run_on_terminal(poll);
    EXPECT_EQ(shown.code, 0);
    EXPECT_EQ(shown.bytes, header + row.shown + "\n");

    const auto piped = poll.capture();
    EXPECT_EQ(piped.code, 0) << piped.standard_error;
    EXPECT_EQ(piped.standard_output, header + row.bytes + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    murl, poll_on_a_terminal,
    testing::Values(
        terminal_row{"plain_text_is_as_it_is", "hello, caf\xC3\xA9", "hello, caf\xC3\xA9"},
        terminal_row{"line_breaks_and_tabs_stay", "one\n\ttwo\n", "one\n\ttwo\n"},
        terminal_row{"a_title_and_a_clear_are_escaped", "\x1b]0;owned\a\x1b[2J",
                     "\\x1b]0;owned\\x07\\x1b[2J"},
        terminal_row{"carriage_return_and_delete_are_escaped", "ok\rno\x7f", "ok\\x0dno\\x7f"},
        terminal_row{"c1_controls_are_escaped",
                     "\xC2\x9B"
                     "2J",
                     "\\xc2\\x9b2J"},
        terminal_row{"bytes_that_are_not_utf8_are_escaped", "caf\xE9 \x9B", "caf\\xe9 \\x9b"},
        terminal_row{"nul_is_escaped", std::string("a\0b", 3), "a\\x00b"}),
    [](const auto& row) { return std::string(row.param.rule); });

}  // namespace
