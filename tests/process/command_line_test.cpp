/*
 * Turns arguments into Windows command line text and compares it with the expected spelling, first
 * one argument at a time, then a whole line. No child process is needed for this.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(quote_windows_argument, follows_the_standard_parser_rules) {
    struct row {
        const char* rule;
        std::string argument;
        std::string quoted;
    };
    // Backslashes count as escapes only in front of a quote. In a\"b the one backslash is doubled
    // and one more escapes the quote, which makes three. The closing quote counts as well, so a
    // trailing backslash is doubled once the argument is quoted.
    const std::vector<row> rows = {
        {"plain text stays as it is", "plain", "plain"},
        {"backslashes without quotes stay as they are", R"(C:\dir\file)", R"(C:\dir\file)"},
        {"the empty argument is an empty pair of quotes", "", R"("")"},
        {"a blank needs quotes", "two words", R"("two words")"},
        {"a tab needs quotes", "a\tb", "\"a\tb\""},
        {"a quote is escaped", R"(say "hi")", R"("say \"hi\"")"},
        {"a lone quote", R"(")", R"("\"")"},
        {"backslashes before a quote are doubled", R"(a\"b)", R"("a\\\"b")"},
        {"a trailing backslash is doubled before the closing quote", R"(dir with space\)",
         R"("dir with space\\")"},
        {"two trailing backslashes become four", R"(x y\\)", R"("x y\\\\")"},
        {"inner backslashes stay single", R"(a b\c)", R"("a b\c")"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(platform::quote_windows_argument(std::string_view(r.argument)), r.quoted)
            << r.rule;
    }
}

TEST(windows_command_line, quotes_the_program_and_joins_the_arguments) {
    // The empty word has to appear as a pair of quotes; left out, the child would see three words
    // instead of four.
    const std::vector<std::wstring> words = {LR"(C:\Program Files\murl.exe)", L"poll", L"", L"a b"};
    EXPECT_EQ(platform::windows_command_line(words),
              LR"("C:\Program Files\murl.exe" poll "" "a b")");
}

}  // namespace
