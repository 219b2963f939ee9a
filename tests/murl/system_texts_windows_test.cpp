// Windows only: the texts murl takes from the system reach the user as
// written. A system error's reason is worded in the user's language and comes
// out as UTF-8, where the C++ library's message() gives the bytes of the ANSI
// code page (`Nom de r\xe9pertoire non valide` on a French system). Wine
// takes a program's language from the host's locale variables, so a murl run
// with LC_ALL=fr_FR.UTF-8 words its reasons in French. Text written to a
// pipe stays the UTF-8 bytes murl writes everywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/sandbox_home.h"
#include "home_forms.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

TEST(system_texts_on_windows, a_reason_in_the_users_language_comes_out_as_utf8) {
    const sandbox_home home = make_home();
    // A TREL_HOME that is a file: the system's "the directory name is
    // invalid", whose French wording has an accented letter.
    const fs::path file = make_file(home.path() / "a-file", "");
    const auto listed = home_forms::run_with(
        home.path(), {{"TREL_HOME", path_text(file)}, {"LC_ALL", "fr_FR.UTF-8"}}, {"list"});
    ASSERT_EQ(listed.code, 1) << listed.standard_error;
    if (!contains(listed.standard_error, "pertoire")) {
        GTEST_SKIP() << "this system gave murl no French texts: " << listed.standard_error;
    }
    EXPECT_TRUE(contains(listed.standard_error, "Nom de r\xc3\xa9pertoire non valide"))
        << listed.standard_error;
    EXPECT_FALSE(contains(listed.standard_error, "\\x")) << listed.standard_error;
}

// What is written to a console as UTF-16 goes to a pipe as the UTF-8 bytes,
// unchanged (the console itself is checked with the conversion, in the
// platform tests: wine gives these tests no console).
TEST(system_texts_on_windows, a_pipe_gets_the_utf8_bytes_unchanged) {
    const sandbox_home home = make_home();
    const std::string text = "h\xc3\xa9llo \xf0\x9f\x98\x80";
    const auto sent = cli_command(home.path()).args({"send", "bob", text}).capture();
    ASSERT_EQ(sent.code, 0) << sent.standard_error;
    const auto polled = cli_command(home.path()).args({"poll", "bob", "listen"}).capture();
    EXPECT_EQ(polled.code, 0) << polled.standard_error;
    EXPECT_TRUE(contains(polled.standard_output, " bytes=11\n" + text + "\n"))
        << polled.standard_output;
}

}  // namespace
