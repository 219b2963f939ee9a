// Windows only: murl reads a command line written by hand as every program
// built with the C runtime does. `"say ""hi"" now"` is the one word
// `say "hi" now` there; CommandLineToArgvW would make it `say "hi` and `now`,
// and the message would lose a quote. (tests/differential holds the split
// rule by rule against the C runtime's.)
#include <gtest/gtest.h>

#include <string>

#include "fixtures/cli_command.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "raw_command_line_windows.h"

namespace {

using namespace handoff_integration;

TEST(murl_arguments, a_message_quoted_by_hand_arrives_as_the_c_runtime_reads_it) {
    const sandbox_home home = make_home();
    const platform::process_spec murl = cli_command(home.path()).process();
    const std::wstring line =
        L"\"" + murl.program.wstring() + LR"(" send bob "say ""hi"" now" and "more)";
    const auto out = run_raw_command_line(murl.program, line, murl.environment);
    ASSERT_EQ(out.code, 0) << out.standard_error;
    ASSERT_TRUE(out.standard_output.ends_with(".msg\n")) << out.standard_output;
    const std::string name = out.standard_output.substr(0, out.standard_output.size() - 1);
    EXPECT_EQ(read_file(registration_path(home.path(), "bob") / "inbox" / name),
              R"(say "hi" now and more)");
}

}  // namespace
