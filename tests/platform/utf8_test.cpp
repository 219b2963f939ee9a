// The streaming UTF-8 decoder: which bytes form characters and which are
// stray, one row per rule, and the same answer however the bytes are cut
// into pieces.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// What the decoder handed on, as "c:<hex bytes>" for a character and
// "s:<hex byte>" for a stray byte, blank-separated.
std::string decoded(std::string_view bytes, std::size_t piece) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string events;
    // Takes an unsigned byte, so that the shift gives an index from 0 to 15: 0xC3 becomes "c3".
    const auto hex = [&](unsigned char byte) {
        events += digits[byte >> 4];
        events += digits[byte & 0xF];
    };
    // Called once per character with all its bytes, even when they arrived in several pieces. That
    // is why the events can be the same for every piece size.
    const auto character = [&](const unsigned char* first, std::size_t count) {
        events += events.empty() ? "c:" : " c:";
        for (std::size_t i = 0; i < count; ++i) {
            hex(first[i]);
        }
    };
    const auto stray = [&](unsigned char byte) {
        events += events.empty() ? "s:" : " s:";
        hex(byte);
    };
    platform::utf8_decoder decoder;
    // The piece size must not be 0, or the loop would never advance. substr shortens the last
    // piece: five bytes in pieces of two are taken as 2, 2 and 1.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        decoder.take(bytes.substr(at, piece), character, stray);
    }
    // Bytes held back for a character that never got complete come out here as stray ones: E2 82
    // at the end gives "s:e2 s:82". Without this call they would be lost.
    decoder.finish(stray);
    return events;
}

struct utf8_row {
    // Also the name of the test case, so it may hold only letters, digits and underscores and has
    // to be unique.
    const char* rule;
    // A std::string, since a row may contain a NUL.
    std::string bytes;
    const char* events;
};

// GoogleTest finds this by its name and prints the rule for a failing row instead of the raw bytes
// of the struct.
void PrintTo(const utf8_row& row, std::ostream* out) {
    *out << row.rule;
}

class utf8_rules : public testing::TestWithParam<utf8_row> {};

TEST_P(utf8_rules, in_one_piece_and_cut_anywhere) {
    const utf8_row& row = GetParam();
    // The first size takes the row whole, and its + 1 keeps it above 0 for an empty row. Size 1
    // cuts between all bytes; size 3 splits a four-byte character into 3 and 1.
    for (const std::size_t piece :
         {row.bytes.size() + 1, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        EXPECT_EQ(decoded(row.bytes, piece), row.events) << "in pieces of " << piece;
    }
}

// In the malformed rows each byte is reported as stray by itself. ED A0 80 would be the surrogate
// U+D800 and F4 90 80 80 would be U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    platform, utf8_rules,
    testing::Values(utf8_row{"ascii_bytes_are_characters", "a\n", "c:61 c:0a"},
                    utf8_row{"nul_is_a_character", std::string("\0", 1), "c:00"},
                    utf8_row{"two_byte_character", "\xC3\xA9", "c:c3a9"},
                    utf8_row{"three_byte_character", "\xE2\x82\xAC", "c:e282ac"},
                    utf8_row{"four_byte_character", "\xF0\x9F\x98\x80", "c:f09f9880"},
                    utf8_row{"last_code_point", "\xF4\x8F\xBF\xBF", "c:f48fbfbf"},
                    utf8_row{"lone_continuation_byte", "\x80", "s:80"},
                    utf8_row{"overlong_two_byte_form", "\xC0\xAF", "s:c0 s:af"},
                    utf8_row{"overlong_three_byte_form", "\xE0\x80\xAF", "s:e0 s:80 s:af"},
                    utf8_row{"overlong_four_byte_form", "\xF0\x8F\xBF\xBF", "s:f0 s:8f s:bf s:bf"},
                    utf8_row{"surrogate", "\xED\xA0\x80", "s:ed s:a0 s:80"},
                    utf8_row{"beyond_the_last_code_point", "\xF4\x90\x80\x80",
                             "s:f4 s:90 s:80 s:80"},
                    utf8_row{"invalid_lead_byte", "\xF5\x80", "s:f5 s:80"},
                    utf8_row{"character_cut_at_the_end", "\xE2\x82", "s:e2 s:82"},
                    utf8_row{"a_byte_that_cuts_a_character_starts_afresh",
                             "\xE2\x82"
                             "a\xC3\xA9",
                             "s:e2 s:82 c:61 c:c3a9"},
                    utf8_row{"a_lead_byte_that_cuts_a_character_begins_its_own", "\xE2\xC3\xA9",
                             "s:e2 c:c3a9"}),
    [](const testing::TestParamInfo<utf8_row>& row) { return row.param.rule; });

}  // namespace
