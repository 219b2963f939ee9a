/*
 * Takes an inbox through its life in a temporary home. Messages come in by deposit or as files
 * laid straight into the folder, are read or listed in byte order, and leave through acknowledge
 * or archive_all. A message's file name ties these together: it decides whether a file counts as a
 * message, sets its place in the order and, when murl made it, holds the time it was sent. Two
 * tables pin down those name rules without touching the disk. The rest checks what must stay put:
 * folders under message names, young temporary files and messages that have only been read.
 */
#include "store/inbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "store/error.h"
#include "store/store_files.h"
#include "store/utc_time.h"
#include "store_sandbox.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
using store_sandbox::make_store_home;
using store_sandbox::read_all;
using store_sandbox::registration_of;
using store_sandbox::root_of;

// Keeps the order of the messages, which the callers compare as well as the names.
std::vector<std::string> names_of(const std::vector<store_sandbox::message>& messages) {
    std::vector<std::string> names;
    names.reserve(messages.size());
    for (const auto& m : messages) {
        names.push_back(m.name);
    }
    return names;
}

TEST(inbox, a_registration_without_an_inbox_folder_has_none_until_one_is_made) {
    const temporary_directory home = make_store_home();
    // Makes the registration's folder alone, a state that make_registration followed by make_inbox
    // would not leave.
    make_directories(registration_path(home.path(), "bob"));
    const auto registration = root_of(home.path()).open_registration("bob");
    ASSERT_TRUE(registration.has_value());
    // open_inbox only looks: it gives an empty result for a missing folder and makes nothing,
    // while make_inbox below creates it.
    EXPECT_FALSE(registration->open_inbox());
    const auto found = read_all(registration->make_inbox());
    EXPECT_TRUE(found.messages.empty());
    EXPECT_TRUE(found.undeliverable.empty());
    EXPECT_TRUE(registration->open_inbox());
}

// Names that murl did not make count as well. The digits sort first ('0' is 0x30, 'b' is 0x62), so
// messages made by murl come before those with lower-case names.
TEST(inbox, every_regular_file_under_a_message_name_is_a_message_in_byte_order) {
    const temporary_directory home = make_store_home();
    const auto dir = registration_path(home.path(), "bob") / "inbox";
    make_file(dir / "foo.msg", "hello from foo");
    make_file(dir / "bar.msg", "hello from bar");
    make_file(dir / "01776556800000000000-42-0.msg", "from murl");
    const auto found = read_all(registration_of(home.path(), "bob").make_inbox());
    EXPECT_EQ(names_of(found.messages),
              (std::vector<std::string>{"01776556800000000000-42-0.msg", "bar.msg", "foo.msg"}));
    // Index 1 is bar.msg, written second but sorted ahead of foo.msg, so the text has to have
    // moved along with its name.
    EXPECT_EQ(found.messages[1].text, "hello from bar");
    EXPECT_TRUE(found.undeliverable.empty());
}

TEST(inbox, reading_leaves_every_message_in_place) {
    const temporary_directory home = make_store_home();
    const store::inbox box = registration_of(home.path(), "bob").make_inbox();
    box.deposit("one");
    EXPECT_EQ(read_all(box).messages.size(), 1u);
    // The second read has to find the message again. Removing it is left to acknowledge, so a
    // reader that dies in between loses nothing.
    EXPECT_EQ(read_all(box).messages.size(), 1u);
}

TEST(inbox, deposited_messages_keep_their_bytes_and_sort_by_arrival) {
    const temporary_directory home = make_store_home();
    const store::inbox box = registration_of(home.path(), "bob").make_inbox();
    // The length is given because the text holds a NUL: 4 + 2 + 3 + 1 + 3 = 13 bytes. Without it
    // the string would end after "nul", at 9 bytes, and the test would miss a cut made there.
    const std::string binary("line\r\nnul\0end", 13);
    std::vector<std::string> sent;
    for (const std::string& text : {std::string("first"), binary, std::string()}) {
        sent.push_back(box.deposit(text));
    }
    // The three are sent in quick succession, so the names have to keep their order even when the
    // clock has hardly moved.
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
    const auto messages = read_all(box).messages;
    ASSERT_EQ(names_of(messages), sent);
    EXPECT_EQ(messages[0].text, "first");
    EXPECT_EQ(messages[1].text, binary);
    // An empty text is a message like others, not a failed or skipped one.
    EXPECT_EQ(messages[2].text, "");
}

TEST(inbox, a_message_larger_than_the_limit_is_refused_and_not_written) {
    const temporary_directory home = make_store_home();
    const store::inbox box = registration_of(home.path(), "bob").make_inbox();
    // One byte over the limit is the smallest text that must be refused. The check after it shows
    // that not even a cut-off message was left behind.
    EXPECT_THROW(box.deposit(std::string(store::max_message_bytes + 1, 'x')), store::error);
    EXPECT_TRUE(box.message_names().empty());
}

// The limit itself is included, the same edge that deposit is held to above.
TEST(inbox, a_message_fits_up_to_the_limit_and_not_a_byte_more) {
    EXPECT_TRUE(store::fits_in_a_message(0));
    EXPECT_TRUE(store::fits_in_a_message(store::max_message_bytes));
    EXPECT_FALSE(store::fits_in_a_message(store::max_message_bytes + 1));
}

TEST(inbox, acknowledging_removes_just_that_message) {
    const temporary_directory home = make_store_home();
    const store::inbox box = registration_of(home.path(), "bob").make_inbox();
    const auto first = box.deposit("one");
    const auto second = box.deposit("two");
    EXPECT_TRUE(box.acknowledge(first));
    // A message already gone is reported by false and not by an exception, so acknowledging twice
    // does no harm.
    EXPECT_FALSE(box.acknowledge(first));
    EXPECT_EQ(box.message_names(), std::vector<std::string>{second});
}

TEST(inbox, acknowledging_a_folder_under_a_message_name_leaves_it) {
    const temporary_directory home = make_store_home();
    const store::inbox box = registration_of(home.path(), "bob").make_inbox();
    // Both kinds are needed: a plain remove call deletes an empty folder without complaint and
    // fails only on a full one, so full.msg alone would not catch it.
    make_directories(box.path() / "empty.msg");
    make_file(box.path() / "full.msg" / "inner.msg", "kept");
    EXPECT_FALSE(box.acknowledge("empty.msg"));
    EXPECT_FALSE(box.acknowledge("full.msg"));
    EXPECT_TRUE(std::filesystem::is_directory(box.path() / "empty.msg"));
    EXPECT_EQ(read_file(box.path() / "full.msg" / "inner.msg"), "kept");
}

TEST(inbox, archiving_moves_every_message_aside_intact) {
    const temporary_directory home = make_store_home();
    // Kept in a variable because the inbox and the archive have to belong to the same
    // registration.
    const store::registration registration = registration_of(home.path(), "bob");
    const store::inbox box = registration.make_inbox();
    const auto name = box.deposit("keep me");
    // Each call that finds messages puts them together in one folder inside the archive and gives
    // its path; left holds what could not be moved. The file names stay the same, so the time sent
    // can still be read from them.
    const auto archived = box.archive_all(registration.make_archive());
    ASSERT_TRUE(archived.folder.has_value());
    EXPECT_TRUE(archived.left.empty());
    EXPECT_TRUE(box.message_names().empty());
    EXPECT_EQ(archived.folder->parent_path(), registration_path(home.path(), "bob") / "archive");
    EXPECT_EQ(read_file(*archived.folder / name), "keep me");
    // The inbox is empty by now, so this second call gives no folder. It also shows that
    // make_archive may be called again once the archive exists.
    EXPECT_FALSE(box.archive_all(registration.make_archive()).folder)
        << "nothing to archive makes no folder";
}

// Killed writers leave hidden temporary files, taken once they are older
// than any write lasts; a young one may be a live writer's, and a visible file
// that only looks like one is someone's own: both stay.
TEST(inbox, sweeping_removes_old_hidden_temporary_files_and_nothing_else) {
    const temporary_directory home = make_store_home();
    const store::inbox box = registration_of(home.path(), "bob").make_inbox();
    const std::string dead = std::to_string(unused_pid);
    // Two forms of temporary name are swept: one with just the pid, and one with further parts
    // after it.
    const std::vector<std::string> stale = {
        ".a.msg." + dead + ".tmp",
        ".a.msg." + dead + "-0-0123456789abcdef.tmp",
    };
    // The first has the same form as the second stale name, so only its age keeps it. The next two
    // lack the leading dot, and the last is an ordinary message.
    const std::vector<std::string> kept = {
        ".b.msg." + dead + "-0-0123456789abcdef.tmp",
        "notes." + dead + ".tmp",
        "a.msg." + dead + "-0-0123456789abcdef.tmp",
        "b.msg",
    };
    for (const auto& names : {stale, kept}) {
        for (const std::string& name : names) {
            make_file(box.path() / name, "bytes");
        }
    }
    for (const std::string& name : stale) {
        // The files were written a moment ago, so their age has to be set by hand. The extra
        // minute puts them clearly past the limit instead of right on it.
        std::filesystem::last_write_time(box.path() / name,
                                         std::filesystem::file_time_type::clock::now() -
                                             store::stale_temporary_age - std::chrono::minutes(1));
    }
    box.remove_stale_temporary_files();
    for (const std::string& name : stale) {
        EXPECT_FALSE(std::filesystem::exists(box.path() / name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_EQ(read_file(box.path() / name), "bytes") << name;
    }
}

struct message_name_row {
    const char* rule;
    // A std::string and not a char pointer, because one row holds a NUL byte.
    std::string name;
    bool valid;
};

class message_name_rules : public testing::TestWithParam<message_name_row> {};

TEST_P(message_name_rules, decide_validity) {
    EXPECT_EQ(store::is_valid_message_name(GetParam().name), GetParam().valid) << GetParam().name;
}

// The length edge is 255 bytes with the suffix: 251 + 4 = 255 passes and 252 + 4 = 256 does not.
// The device rows are refused on every platform, since Windows reserves such names even with an
// extension. The line break row matters because a name printed as it stands could pass for a line
// of output of its own. The slash, backslash and stream rows would lead outside the inbox or to
// something other than a plain file.
INSTANTIATE_TEST_SUITE_P(
    store, message_name_rules,
    testing::Values(message_name_row{"murl_name", "01776556800000000000-42-0.msg", true},
                    message_name_row{"plain_name", "foo.msg", true},
                    message_name_row{"punctuation", "a_b-c.d.msg", true},
                    message_name_row{"longest", std::string(251, 'a') + ".msg", true},
                    message_name_row{"empty", "", false},
                    message_name_row{"suffix_only", ".msg", false},
                    message_name_row{"other_suffix", "note.txt", false},
                    message_name_row{"no_suffix", "subdir", false},
                    message_name_row{"suffix_then_dot", "a.msg.", false},
                    message_name_row{"blank", "a b.msg", false},
                    message_name_row{"leading_blank", " .msg", false},
                    message_name_row{"line_break", "x\nMESSAGE:forged.msg", false},
                    message_name_row{"leading_dash", "-a.msg", false},
                    message_name_row{"non_ascii", "caf\xc3\xa9.msg", false},
                    message_name_row{"device", "con.msg", false},
                    message_name_row{"numbered_device", "LPT1.msg", false},
                    message_name_row{"hidden", ".lock", false},
                    message_name_row{"parent", "..", false},
                    message_name_row{"slash", "../info.json", false},
                    message_name_row{"backslash", "..\\info.json", false},
                    message_name_row{"stream", "a.msg:secret", false},
                    message_name_row{"nul", std::string("a\0b", 3), false},
                    message_name_row{"too_long", std::string(252, 'a') + ".msg", false}),
    [](const testing::TestParamInfo<message_name_row>& row) { return row.param.rule; });

TEST(inbox, a_deposited_message_is_named_with_the_time_it_was_sent) {
    const temporary_directory home = make_store_home();
    const store::inbox box = registration_of(home.path(), "bob").make_inbox();
    // The clock is read on both sides of the deposit, so the time in the name is checked without
    // knowing it exactly: it has to lie between the two, ends included.
    const auto before = std::chrono::system_clock::now();
    const std::string name = box.deposit("hi");
    const auto after = std::chrono::system_clock::now();
    const auto sent = store::sent_time_of(name);
    ASSERT_TRUE(sent.has_value()) << name;
    EXPECT_LE(before, *sent);
    EXPECT_LE(*sent, after);
}

// The time in a message's name, as poll --json gives it: RFC 3339, UTC, to the
// nanosecond; none for a name murl did not make.
struct sent_time_row {
    const char* rule;
    std::string name;
    const char* time;  // nullptr: none
};

class sent_time_rules : public testing::TestWithParam<sent_time_row> {};

TEST_P(sent_time_rules, read_the_time_from_murls_names_only) {
    const auto sent = store::sent_time_of(GetParam().name);
    if (GetParam().time == nullptr) {
        // The text after the check is built only on failure, which is when sent holds a value.
        EXPECT_FALSE(sent.has_value()) << store::utc_text(*sent);
    } else {
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(store::utc_text(*sent), GetParam().time);
    }
}

// A name gives a time only if it is exactly 20 digits of nanoseconds since 1970, a pid and a
// counter, all digits, then .msg. For 01776556800000000000 that is 1776556800 seconds, or 20562
// whole days, hence midnight. The padding to 20 digits is what makes byte order the order of time.
// 9223372036854775807 is the largest signed 64-bit number; one more is refused instead of wrapping
// round to a date before 1970.
INSTANTIATE_TEST_SUITE_P(
    store, sent_time_rules,
    testing::Values(sent_time_row{"murl_name", "01776556800000000000-42-0.msg",
                                  "2026-04-19T00:00:00.000000000Z"},
                    sent_time_row{"to_the_nanosecond", "01776607442123456789-7-12.msg",
                                  "2026-04-19T14:04:02.123456789Z"},
                    sent_time_row{"the_epoch", "00000000000000000000-1-0.msg",
                                  "1970-01-01T00:00:00.000000000Z"},
                    sent_time_row{"a_leap_day", "00951782400000000001-1-0.msg",
                                  "2000-02-29T00:00:00.000000001Z"},
                    sent_time_row{"the_last_the_clock_holds", "09223372036854775807-1-0.msg",
                                  "2262-04-11T23:47:16.854775807Z"},
                    sent_time_row{"past_the_clock", "09223372036854775808-1-0.msg", nullptr},
                    sent_time_row{"all_nines", "99999999999999999999-1-0.msg", nullptr},
                    sent_time_row{"foreign_name", "notes.msg", nullptr},
                    sent_time_row{"nineteen_digits", "1776556800000000000-42-0.msg", nullptr},
                    sent_time_row{"twenty_one_digits", "017765568000000000000-42-0.msg", nullptr},
                    sent_time_row{"no_pid", "01776556800000000000.msg", nullptr},
                    sent_time_row{"empty_pid", "01776556800000000000--0.msg", nullptr},
                    sent_time_row{"letters_in_the_pid", "01776556800000000000-4x-0.msg", nullptr},
                    sent_time_row{"no_counter", "01776556800000000000-42.msg", nullptr},
                    sent_time_row{"empty_counter", "01776556800000000000-42-.msg", nullptr},
                    sent_time_row{"a_part_too_many", "01776556800000000000-42-0-1.msg", nullptr},
                    sent_time_row{"signed_time", "-1776556800000000000-42-0.msg", nullptr},
                    sent_time_row{"other_suffix", "01776556800000000000-42-0.txt", nullptr}),
    [](const testing::TestParamInfo<sent_time_row>& row) { return row.param.rule; });

}  // namespace
