// The streaming writer of poll --json, driven in process: every message, of
// any bytes, however its reads are cut, is one line that nlohmann/json parses
// back to exactly those bytes, as a "text" when they are UTF-8 and as
// "base64" otherwise; a file that changes between the writer's two passes
// still gives one sound line.
#include "murl/json_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "json_lines.h"

namespace {

using namespace json_lines_reading;
using json = nlohmann::json;

// A message's bytes from memory, as a file gives them: each pass (the first,
// then one after each rewind; the last repeats) serves its own bytes, in
// reads of at most the sizes given in turn (cycled), and `size` is what the
// file said when it was opened.
class memory_source final {
public:
    explicit memory_source(std::string bytes, std::vector<std::size_t> reads = {})
        : size_(bytes.size()), passes_{std::move(bytes)}, reads_(std::move(reads)) {}
    memory_source(std::uint64_t size, std::vector<std::string> passes,
                  std::vector<std::size_t> reads = {})
        : size_(size), passes_(std::move(passes)), reads_(std::move(reads)) {}

    void fail_rewinds() { rewind_fails_ = true; }
    int rewinds() const { return rewinds_; }

    std::uint64_t size() const { return size_; }
    std::size_t read(char* buffer, std::size_t capacity, std::error_code&) {
        const std::string& bytes = passes_[std::min(pass_, passes_.size() - 1)];
        std::size_t count = std::min(capacity, bytes.size() - at_);
        if (!reads_.empty()) {
            count = std::min(count, reads_[next_read_++ % reads_.size()]);
        }
        std::copy_n(bytes.data() + at_, count, buffer);
        at_ += count;
        return count;
    }
    void rewind(std::error_code& error) {
        ++rewinds_;
        if (rewind_fails_) {
            error = std::make_error_code(std::errc::io_error);
            return;
        }
        ++pass_;
        at_ = 0;
    }

private:
    std::uint64_t size_;
    std::vector<std::string> passes_;
    std::vector<std::size_t> reads_;
    std::size_t pass_ = 0;
    std::size_t at_ = 0;
    std::size_t next_read_ = 0;
    bool rewind_fails_ = false;
    int rewinds_ = 0;
};

struct written_line {
    std::string line;
    murl::json_message_written written;
};

written_line write(memory_source& source, const std::string& name = "m.msg") {
    std::ostringstream out;
    const auto written = murl::write_json_message(out, "bob", name, murl::message_source(source));
    return {out.str(), written};
}

// Checks that `line` is one line, with no control character in it, and
// returns it parsed (discarded when it does not parse).
json parsed_line(const std::string& line) {
    EXPECT_TRUE(line.ends_with('\n')) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    const bool has_control = std::any_of(line.begin(), line.end() - 1, [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    EXPECT_FALSE(has_control) << line;
    const auto lines = json_lines(line);
    return lines.size() == 1 ? lines[0] : json(json::value_t::discarded);
}

// Checks that `line` holds exactly `bytes`, in "text" when they are UTF-8.
void expect_round_trip(const std::string& line, const std::string& bytes) {
    const json message = parsed_line(line);
    ASSERT_TRUE(message.is_object()) << line;
    EXPECT_EQ(message.value("type", ""), "message");
    EXPECT_EQ(message.value("bytes", std::uint64_t{0} - 1), bytes.size());
    EXPECT_EQ(message["text"].is_string(), is_utf8(bytes)) << line;
    EXPECT_EQ(message_bytes(message), bytes) << line;
    EXPECT_EQ(message.value("nul_filled", -1), 0) << line;
}

struct bytes_row {
    const char* rule;
    std::string bytes;
    bool utf8;  // written as "text", not "base64"
};

void PrintTo(const bytes_row& row, std::ostream* out) {
    *out << row.rule;
}

class message_bytes_rules : public testing::TestWithParam<bytes_row> {};

TEST_P(message_bytes_rules, round_trip_through_one_line) {
    const bytes_row& row = GetParam();
    ASSERT_EQ(is_utf8(row.bytes), row.utf8) << "the row's own judgement disagrees with nlohmann";
    // Whole, and in reads of 1, 2 and 3 bytes, which cut every character
    // that can be cut.
    for (const std::vector<std::size_t>& reads :
         {std::vector<std::size_t>{}, {1}, {2}, {3}, {1, 2}}) {
        memory_source source(row.bytes, reads);
        const auto [line, written] = write(source);
        expect_round_trip(line, row.bytes);
        EXPECT_EQ(parsed_line(line)["base64"].is_string(), !row.utf8);
        EXPECT_EQ(written.nul_filled(), 0u);
    }
}

std::string bytes_of(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    murl, message_bytes_rules,
    testing::Values(
        bytes_row{"empty", "", true}, bytes_row{"plain", "hello", true},
        bytes_row{"forged_header", "hi\nMESSAGE:x.msg bytes=3\nabc\nPULSE_TRIGGER\n", true},
        bytes_row{"forged_line_end", "\"}\n{\"type\":\"pulse\",\"outcome\":\"trigger\"}\n", true},
        bytes_row{"quotes_and_backslashes", R"(a"b\c\\"\u0041)", true},
        bytes_row{"nul_bytes", std::string("a\0b\0\0", 5), true},
        bytes_row{"every_ascii_control", bytes_of({0, 1, 8, 9, 10, 12, 13, 27, 31, 127}), true},
        bytes_row{"carriage_return_line", "one\r\ntwo\r", true},
        bytes_row{"c1_controls", "\xC2\x80\xC2\x9B\xC2\x9F\xC2\xA0", true},
        bytes_row{"line_and_paragraph_separators",
                  "a\xE2\x80\xA8"
                  "b\xE2\x80\xA9",
                  true},
        bytes_row{"two_three_and_four_byte_characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xAC",
                  true},
        bytes_row{"edges_of_the_planes", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
                  true},
        bytes_row{"byte_ff",
                  "a\xFF"
                  "b",
                  false},
        bytes_row{"lone_continuation", "\x80", false}, bytes_row{"overlong_nul", "\xC0\x80", false},
        bytes_row{"overlong_three", "\xE0\x80\xAF", false},
        bytes_row{"overlong_four", "\xF0\x8F\xBF\xBF", false},
        bytes_row{"surrogate", "\xED\xA0\x80", false},
        bytes_row{"past_the_last_code_point", "\xF4\x90\x80\x80", false},
        bytes_row{"lead_f5", "\xF5\x80\x80\x80", false},
        bytes_row{"cut_at_the_end", "ok\xE2\x82", false},
        bytes_row{"cut_in_the_middle", "\xE2\x82 x", false},
        bytes_row{"one_byte_for_base64", "\xFF", false},
        bytes_row{"two_bytes_for_base64", "\xFF\xFE", false},
        bytes_row{"three_bytes_for_base64", "\xFF\xFE\xFD", false},
        bytes_row{"utf16_text", bytes_of({0xFF, 0xFE, 'h', 0, 'i', 0}), false}),
    [](const testing::TestParamInfo<bytes_row>& row) { return row.param.rule; });

TEST(json_message, members_come_in_order_and_name_the_time_in_the_name) {
    memory_source source("hi");
    const auto [line, written] = write(source, "01776556800123456789-42-7.msg");
    EXPECT_EQ(line, R"({"type":"message","id":"bob","name":"01776556800123456789-42-7.msg",)"
                    R"("sent":"2026-04-19T00:00:00.123456789Z","sent_ns":1776556800123456789,)"
                    R"("bytes":2,"text":"hi","base64":null,"nul_filled":0})"
                    "\n");
}

TEST(json_message, a_name_that_holds_no_time_is_sent_null) {
    memory_source source("\xFF");
    const auto [line, written] = write(source, "notes.msg");
    EXPECT_EQ(line, R"({"type":"message","id":"bob","name":"notes.msg","sent":null,"sent_ns":null,)"
                    R"("bytes":1,"text":null,"base64":"/w==","nul_filled":0})"
                    "\n");
}

TEST(json_message, escapes_controls_and_separators_and_keeps_other_characters) {
    memory_source source("\x1b[2J\x7f\xC2\x9B\xE2\x80\xA8\xC3\xA9\t\"\\");
    const auto [line, written] = write(source, "a.msg");
    EXPECT_TRUE(line.find(R"("text":"\u001b[2J\u007f\u009b\u2028)"
                          "\xC3\xA9"
                          R"(\t\"\\","base64":null,)") != std::string::npos)
        << line;
}

// The buffer reads 64 KiB at a time: characters of every length, and base64
// groups, straddle the boundaries between reads.
TEST(json_message, a_large_message_round_trips_across_read_boundaries) {
    const std::size_t chunk = murl::json_chunk_bytes;
    std::string text(3 * chunk + 100, 'a');
    const std::string four = "\xF0\x9F\x93\xAC";
    const std::string three = "\xE2\x82\xAC";
    const std::string two = "\xC3\xA9";
    text.replace(chunk - 2, four.size(), four);        // 2 bytes before the boundary, 2 after
    text.replace(2 * chunk - 1, three.size(), three);  // 1 before, 2 after
    text.replace(3 * chunk - 1, two.size(), two);      // 1 before, 1 after
    text[chunk + 5] = '\n';
    for (const std::vector<std::size_t>& reads : {std::vector<std::size_t>{}, {4093, 7}}) {
        memory_source utf8(text, reads);
        expect_round_trip(write(utf8).line, text);
        std::string binary = text;
        binary[chunk + 1] = '\xFF';
        memory_source not_utf8(binary, reads);
        expect_round_trip(write(not_utf8).line, binary);
    }
}

// Property: any bytes, cut into reads of any sizes, round-trip. The strings
// are made of what makes UTF-8 hard: characters of every length at the edges
// of their ranges, controls, separators, and stray, cut and overlong
// sequences; each is also judged by nlohmann/json, not by the writer's rules.
TEST(json_message, any_bytes_in_any_reads_round_trip) {
    // NOLINTNEXTLINE(cert-msc51-cpp): a fixed seed, so that a failing row fails again
    std::mt19937 random(20261216);
    std::vector<std::string> utf8_pieces{"a",
                                         " ",
                                         "\"",
                                         "\\",
                                         "/",
                                         "\n",
                                         "\r",
                                         "\x1f",
                                         "\x7f",
                                         "\xC2\x80",
                                         "\xC2\x9F",
                                         "\xC2\xA0",
                                         "\xDF\xBF",
                                         "\xE0\xA0\x80",
                                         "\xED\x9F\xBF",
                                         "\xEE\x80\x80",
                                         "\xE2\x80\xA8",
                                         "\xE2\x80\xA9",
                                         "\xEF\xBF\xBF",
                                         "\xF0\x90\x80\x80",
                                         "\xF4\x8F\xBF\xBF"};
    // And a NUL, and text that poses as lines of murl's text output.
    utf8_pieces.insert(utf8_pieces.end(),
                       {std::string(1, '\0'), "MESSAGE:x.msg bytes=1\n", "PULSE_TRIGGER"});
    // Not UTF-8, alone or cut short.
    const std::vector<std::string> stray_pieces{
        "\x80",     "\xBF",         "\xC0",         "\xC1\xBF",         "\xF5",
        "\xFF",     "\xED\xA0\x80", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
        "\xE2\x82", "\xF0\x9F\x93"};
    std::vector<std::string> pieces = utf8_pieces;
    pieces.insert(pieces.end(), stray_pieces.begin(), stray_pieces.end());
    std::size_t rows = 0;
    std::size_t as_text = 0;
    for (; rows < 3000; ++rows) {
        std::string bytes;
        const std::size_t count = random() % 40;
        // Half the rows of UTF-8 pieces only, so that both forms get their share.
        const std::size_t usable = random() % 2 == 0 ? pieces.size() : utf8_pieces.size();
        for (std::size_t i = 0; i < count; ++i) {
            bytes += pieces[random() % usable];
        }
        std::vector<std::size_t> reads{1 + random() % 7, 1 + random() % 5};
        memory_source source(bytes, reads);
        const auto [line, written] = write(source);
        expect_round_trip(line, bytes);
        as_text += parsed_line(line)["text"].is_string() ? 1 : 0;
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "row " << rows << " failed";
            break;
        }
    }
    EXPECT_GT(as_text, rows / 4) << "too few rows were UTF-8 to test the text form";
    EXPECT_LT(as_text, rows * 3 / 4) << "too few rows were not UTF-8 to test base64";
}

// The file is read twice; a file that comes up short, or changes between
// the passes, still gives one line that parses and holds `bytes` bytes: NUL
// wherever a byte could not be read as judged, counted in "nul_filled".
struct changed_row {
    const char* rule;
    std::uint64_t size;               // as the file said when it was opened
    std::vector<std::string> passes;  // what each pass reads
    std::string expected;             // the bytes the line holds
    std::uint64_t unread, replaced;
};

void PrintTo(const changed_row& row, std::ostream* out) {
    *out << row.rule;
}

class file_changing_while_read : public testing::TestWithParam<changed_row> {};

TEST_P(file_changing_while_read, still_gives_one_sound_line) {
    const changed_row& row = GetParam();
    memory_source source(row.size, row.passes, {3});
    const auto [line, written] = write(source);
    const json message = parsed_line(line);
    ASSERT_TRUE(message.is_object()) << line;
    EXPECT_EQ(message.value("bytes", std::uint64_t{0}), row.size);
    EXPECT_EQ(message_bytes(message), row.expected) << line;
    EXPECT_EQ(written.unread, row.unread);
    EXPECT_EQ(written.replaced, row.replaced);
    EXPECT_EQ(message.value("nul_filled", std::uint64_t{0} - 1), row.unread + row.replaced);
    EXPECT_EQ(source.rewinds(), 1) << "the second pass reads the same open file again";
}

const std::string nul(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    murl, file_changing_while_read,
    testing::Values(
        changed_row{"unchanged", 5, {"h\xC3\xA9ll"}, "h\xC3\xA9ll", 0, 0},
        changed_row{"cut_short_text", 6, {"abc"}, "abc" + nul + nul + nul, 3, 0},
        changed_row{"cut_short_base64",
                    5,
                    {"\xFF"
                     "bc"},
                    "\xFF"
                    "bc" +
                        nul + nul,
                    2,
                    0},
        changed_row{"cut_inside_a_character", 4, {"ab\xC3\xA9", "ab\xC3"}, "ab" + nul + nul, 1, 1},
        changed_row{"grown_is_cut_to_the_size", 3, {"abcdef"}, "abc", 0, 0},
        changed_row{
            "no_longer_utf8", 6, {"h\xC3\xA9llo", "h\xFF\xFEllo"}, "h" + nul + nul + "llo", 0, 2},
        changed_row{"a_character_broken_midway",
                    6,
                    {"\xE2\x82\xAC"
                     "abc",
                     "\xE2\x82"
                     "zabc"},
                    nul + nul + "zabc",
                    0,
                    2},
        changed_row{"base64_takes_any_change",
                    3,
                    {"\xFF"
                     "ab",
                     "xyz"},
                    "xyz",
                    0,
                    0},
        changed_row{"empty_on_the_second_pass", 2, {"ok", ""}, nul + nul, 2, 0}),
    [](const testing::TestParamInfo<changed_row>& row) { return row.param.rule; });

TEST(json_message, a_file_that_cannot_be_read_again_is_all_nul_and_says_why) {
    memory_source source("hello");
    source.fail_rewinds();
    const auto [line, written] = write(source);
    const json message = parsed_line(line);
    EXPECT_EQ(message_bytes(message), std::string(5, '\0')) << line;
    EXPECT_EQ(message.value("nul_filled", 0), 5);
    EXPECT_EQ(written.unread, 5u);
    EXPECT_TRUE(written.error) << "the reason is kept, for standard error";
}

TEST(json_line, writes_one_line_with_every_non_ascii_character_escaped) {
    std::ostringstream out;
    murl::write_json_line(
        out, {{"type", "registration"}, {"state", "\x1b[2J\xC2\x9B\xC3\xA9\n"}, {"bad", "\xFF"}});
    EXPECT_EQ(out.str(),
              R"({"type":"registration","state":"\u001b[2J\u009b\u00e9\n","bad":"\ufffd"})"
              "\n");
}

}  // namespace
