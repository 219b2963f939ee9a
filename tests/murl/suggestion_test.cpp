// The distance and the rule behind murl's "did you mean ...?".
#include "murl/suggestion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct distance_row {
    const char* rule;
    std::string_view a;
    std::string_view b;
    std::size_t edits;
};

// A swap of neighbouring bytes costs one edit, so lsit is 1 from list where two replacements would
// cost 2. A swapped pair can't be edited again: ca to abc is 3, although swapping to ac and then
// inserting b would take 2.
TEST(edit_distance, counts_each_kind_of_edit_once_either_way_round) {
    for (const distance_row& row : std::initializer_list<distance_row>{
             {"identical words", "poll", "poll", 0},
             {"both empty", "", "", 0},
             {"from nothing, every byte", "", "ack", 3},
             {"one byte inserted", "pol", "poll", 1},
             {"one byte replaced", "sent", "send", 1},
             {"two adjacent bytes swapped", "lsit", "list", 1},
             {"swaps at both ends", "ilts", "list", 2},
             {"no part edited twice", "ca", "abc", 3},
             {"letter case counts", "LIST", "list", 4},
             {"bytes, not characters", "s\xC3\xA9nd", "send", 2},
             {"unrelated words", "bogus", "whoami", 5},
         }) {
        EXPECT_EQ(murl::edit_distance(row.a, row.b), row.edits) << row.rule;
        // Swapping the arguments turns insertions into deletions, so each row covers both.
        EXPECT_EQ(murl::edit_distance(row.b, row.a), row.edits) << row.rule << " (swapped)";
    }
}

// The order matters to the rows below: on equal distance the lower index wins, so lent, two edits
// from both list and send, gives list, and pock, two from both ack and poll, gives ack.
const std::vector<std::string> commands{"list", "whoami", "send", "ack", "poll"};

struct closest_row {
    const char* rule;
    std::string typed;
    std::optional<std::string> meant;
};

// The limit depends on the typed length: ak, with 2 bytes, may be 1 edit from ack, while ls, 2
// edits from list, finds nothing.
TEST(closest_word, is_at_most_two_edits_and_one_for_every_two_bytes) {
    for (const closest_row& row : std::initializer_list<closest_row>{
             {"swapped letters", "lsit", "list"},
             {"a letter missing", "pol", "poll"},
             {"a letter too many", "whoamii", "whoami"},
             {"one edit in two bytes", "ak", "ack"},
             {"two edits in four bytes", "pock", "ack"},
             {"two edits in two bytes is too many", "ls", std::nullopt},
             {"three edits is too many", "sendxyz", std::nullopt},
             {"two edits in four bytes, letters missing", "whoa", "whoami"},
             {"far from all", "bogus", std::nullopt},
             {"one byte is close to nothing", "p", std::nullopt},
             {"empty", "", std::nullopt},
             {"far longer than every command", std::string(1 << 20, 'l'), std::nullopt},
             {"a tie goes to the word listed first", "lent", "list"},
         }) {
        const auto index = murl::closest_word(row.typed, commands);
        // The result is an index, turned back into its word so that a mismatch prints readable
        // text.
        EXPECT_EQ(index ? std::optional<std::string>(commands[*index]) : std::nullopt, row.meant)
            << row.rule;
    }
}

TEST(closest_word, prefers_fewer_edits_to_an_earlier_word) {
    // Five typed bytes allow two edits, so both words qualify: sen is 2 away and send 1.
    EXPECT_EQ(murl::closest_word("sendd", {"sen", "send"}), 1U);
}

const std::vector<std::string> poll_options{"-h", "--help", "--psyche", "--pulse-interval",
                                            "--setup"};

TEST(closest_option, compares_names_without_dashes_or_value) {
    for (const closest_row& row : std::initializer_list<closest_row>{
             {"a mistyped long option", "--psyh", "--psyche"},
             {"one dash instead of two", "-psyche", "--psyche"},
             {"a value after '='", "--pulse-intervall=5", "--pulse-interval"},
             {"a mistyped short option", "--h", "-h"},
             {"a mistyped help", "--hepl", "--help"},
             {"no option is close", "--bogus", std::nullopt},
             {"a lone short letter is close to nothing", "-x", std::nullopt},
             {"a word without a dash is no option", "psyche", std::nullopt},
             {"dashes alone", "--", std::nullopt},
         }) {
        // The result is the option as listed, dashes included, though they don't count in the
        // comparison: --h matches -h with 0 edits.
        EXPECT_EQ(murl::closest_option(row.typed, poll_options), row.meant) << row.rule;
    }
}

}  // namespace
