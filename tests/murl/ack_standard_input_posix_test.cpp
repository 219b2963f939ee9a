// `murl ack <id> -`: the names come one a line on standard input, as a
// pipeline from poll --json gives them; blank lines are skipped, a line that
// is no name is named and the rest still removed, and no input, however long
// its lines, grows murl's memory. POSIX: the input is made with the shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "fixtures/shell_line.h"
#include "json_lines.h"
#include "shell_run_posix.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
using namespace shell_run;
using namespace json_lines_reading;
namespace fs = std::filesystem;

// `murl ack bob -` with standard input from `input` (the file).
handoff_integration::captured_output ack_from(const sandbox_home& home, const fs::path& input,
                                              bool json = false) {
    cli_command ack(home.path());
    ack.arg("ack");
    if (json) {
        ack.arg("--json");
    }
    ack.args({"bob", "-"});
    return run_shell(posix_shell_line(ack.process()) + " < " + posix_shell_word(input.string()));
}

TEST(ack_standard_input, removes_a_thousand_names_given_one_a_line) {
    const sandbox_home home = make_home();
    const fs::path inbox = registration_path(home.path(), "bob") / "inbox";
    std::string names;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "m" + std::to_string(i) + ".msg";
        make_file(inbox / name, "x");
        names += name + (i % 100 == 0 ? "\n\n" : "\n");  // and a blank line now and then
    }
    make_file(inbox / "kept.msg", "not named");
    const fs::path input = make_file(home.path() / "names", names);

    const auto out = ack_from(home, input, /*json=*/true);
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_EQ(out.standard_error, "");
    EXPECT_EQ(messages_in(inbox), 1u);
    EXPECT_TRUE(fs::exists(inbox / "kept.msg"));
    const auto lines = json_lines(out.standard_output);
    ASSERT_EQ(lines.size(), 1000u) << "one object per name, none for a blank line";
    EXPECT_EQ(lines[999].value("name", ""), "m999.msg");
    EXPECT_TRUE(lines[999].value("acked", false));
}

// What poll --json prints, cut down to the names one a line (as a JSON tool
// does it), is what ack takes.
TEST(ack_standard_input, takes_the_names_poll_printed) {
    const sandbox_home home = make_home();
    for (const char* text : {"one", "two", "three"}) {
        const auto sent = cli_command(home.path()).args({"send", "bob", text}).capture();
        ASSERT_EQ(sent.code, 0) << sent.standard_error;
    }
    const auto poll = cli_command(home.path())
                          .args({"poll", "bob", "listen", "--json", "--pulse-interval", "1"})
                          .capture();
    ASSERT_EQ(poll.code, 0) << poll.standard_error;
    std::string names;
    for (const auto& line : json_lines(poll.standard_output)) {
        if (line.value("type", "") == "message") {
            names += line.value("name", "") + "\n";
        }
    }
    const fs::path input = make_file(home.path() / "names", names);
    const auto out = ack_from(home, input);
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_EQ(messages_in(registration_path(home.path(), "bob") / "inbox"), 0u);
}

// A line that is no name (too long, a NUL, a blank inside, a carriage return
// alone) is named on standard error without being echoed whole, and the
// names after it are removed all the same.
TEST(ack_standard_input, names_a_line_that_is_no_name_and_removes_the_rest) {
    const sandbox_home home = make_home();
    const fs::path inbox = registration_path(home.path(), "bob") / "inbox";
    make_file(inbox / "a.msg", "x");
    make_file(inbox / "b.msg", "x");
    make_file(inbox / "c.msg", "x");
    const std::string long_line(1'000'000, 'z');
    const std::string input =
        "a.msg\r\n" + long_line + "\n" + std::string("nul\0.msg\n", 9) + "b c.msg\nb.msg\n\rc.msg";
    const fs::path file = make_file(home.path() / "names", input);
    const auto out = ack_from(home, file, /*json=*/true);
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(messages_in(inbox), 1u) << "a.msg and b.msg are removed";
    EXPECT_TRUE(fs::exists(inbox / "c.msg")) << "\"\\rc.msg\" names no message";
    EXPECT_TRUE(contains(out.standard_error, "longer than a message name can be (255 bytes)"))
        << out.standard_error.substr(0, 500);
    EXPECT_LT(out.standard_error.size(), 2000u) << "the long line is not echoed whole";
    EXPECT_TRUE(contains(out.standard_error, "invalid message name 'nul\\x00.msg'"))
        << out.standard_error.substr(0, 2000);
    const auto lines = json_lines(out.standard_output);
    ASSERT_EQ(lines.size(), 6u) << out.standard_output.substr(0, 2000);
    std::vector<bool> acked;
    acked.reserve(lines.size());
    for (const auto& line : lines) {
        acked.push_back(line.value("acked", true));
    }
    EXPECT_EQ(acked, (std::vector<bool>{true, false, false, false, true, false}));
}

// Endless input with no line break: murl reads on, holding one name's
// worth, and ends with the input.
TEST(ack_standard_input, an_endless_line_holds_no_more_memory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime reserves more address space than the limit";
#endif
    const sandbox_home home = make_home();
    make_file(registration_path(home.path(), "bob") / "inbox" / "a.msg", "x");
    cli_command ack(home.path());
    ack.args({"ack", "bob", "-"});
    // 40 MB of address space, and 200 MB of input in one line.
    platform::process_spec limited = ack.process();
    if (!fs::exists("/usr/bin/prlimit")) {
        GTEST_SKIP() << "prlimit is not installed";
    }
    limited.arguments.insert(limited.arguments.begin(),
                             {"--as=40000000", "--", limited.program.string()});
    limited.program = "/usr/bin/prlimit";
    const auto out =
        run_shell("head -c 200000000 /dev/zero | tr '\\0' z | " + posix_shell_line(limited));
    EXPECT_EQ(out.code, 1) << out.standard_error.substr(0, 500);
    EXPECT_TRUE(contains(out.standard_error, "longer than a message name can be"))
        << out.standard_error.substr(0, 500);
}

}  // namespace
