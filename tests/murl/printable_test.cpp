/*
 * Pins down which bytes murl::printable passes through and which it rewrites as \x and two
 * lowercase hex digits. A table pairs inputs with the exact text expected, and one parameterized
 * test compares them. Well-formed UTF-8 outside the control ranges comes back unchanged; control
 * characters and malformed sequences are escaped byte by byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "murl/failure.h"

namespace {

// `rule` becomes the test's name, so it must be unique and made of letters, digits and
// underscores. The texts are std::string because a row may hold a NUL.
struct printable_row {
    const char* rule;
    std::string text;
    std::string shown;
};

class printable_text : public testing::TestWithParam<printable_row> {};

TEST_P(printable_text, escapes_what_could_steer_a_terminal) {
    EXPECT_EQ(murl::printable(GetParam().text), GetParam().shown);
}

// The NUL row passes its length, 3, since construction from a bare literal would stop after "a".
// The last row expects raw UTF-8 bytes after the escape, which a raw string literal could not
// spell.
INSTANTIATE_TEST_SUITE_P(
    murl, printable_text,
    testing::Values(
        printable_row{"plain_text_is_kept", "invalid agent id 'bob': x",
                      "invalid agent id 'bob': x"},
        printable_row{"backslashes_are_kept", R"(C:\Users\ada\.trel)", R"(C:\Users\ada\.trel)"},
        printable_row{"escape", "\x1b[31mred", R"(\x1b[31mred)"},
        printable_row{"line_break", "a\nMESSAGE:x", R"(a\x0aMESSAGE:x)"},
        printable_row{"carriage_return_tab_and_bell", "\r\t\a", R"(\x0d\x09\x07)"},
        printable_row{"nul", std::string("a\0b", 3), R"(a\x00b)"},
        printable_row{"delete", "\x7f", R"(\x7f)"},
        printable_row{"two_byte_character_is_kept", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        printable_row{"three_byte_character_is_kept", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        printable_row{"four_byte_character_is_kept", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        printable_row{"first_character_after_the_controls_is_kept", "\xC2\xA0", "\xC2\xA0"},
        printable_row{"c1_control_in_utf8", "\xC2\x9Bm", R"(\xc2\x9bm)"},
        printable_row{"c1_control_as_a_lone_byte", "\x9Bm", R"(\x9bm)"},
        printable_row{"truncated_sequence", "\xE2\x82", R"(\xe2\x82)"},
        printable_row{"overlong_two_byte_form", "\xC0\xAF", R"(\xc0\xaf)"},
        printable_row{"overlong_three_byte_form", "\xE0\x80\xAF", R"(\xe0\x80\xaf)"},
        printable_row{"surrogate", "\xED\xA0\x80", R"(\xed\xa0\x80)"},
        printable_row{"beyond_the_last_code_point", "\xF4\x90\x80\x80", R"(\xf4\x90\x80\x80)"},
        printable_row{"invalid_lead_byte", "\xF5\x80", R"(\xf5\x80)"},
        printable_row{"text_after_a_bad_byte_is_kept", "\xFF\xC3\xA9", "\\xff\xC3\xA9"}),
    [](const testing::TestParamInfo<printable_row>& row) { return row.param.rule; });

}  // namespace
