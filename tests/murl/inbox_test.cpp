/*
 * Checks murl::inbox by calling it directly on real files below a throw-away home, without running
 * murl. Each inbox test makes its own home and builds the inbox from the registration folder of
 * bob. Messages arrive either as files the test writes itself, which lets it choose their names,
 * or through deposit, which returns the name it gave. The tests then compare what reading,
 * acknowledging and archiving report with those names and bytes. The table at the end touches no
 * files: it puts single names through murl::is_valid_message_name.
 */
#include "murl/inbox.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "murl/failure.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;

// Keeps the order of the messages, so comparing the result with a list of names checks the order
// of reading too.
std::vector<std::string> names_of(const std::vector<murl::message>& messages) {
    std::vector<std::string> names;
    names.reserve(messages.size());
    for (const auto& m : messages) {
        names.push_back(m.name);
    }
    return names;
}

TEST(inbox, a_missing_inbox_holds_no_messages) {
    const sandbox_home home = make_home();
    const auto found = murl::inbox(registration_path(home.path(), "bob")).read_all();
    EXPECT_TRUE(found.messages.empty());
    EXPECT_TRUE(found.undeliverable.empty());
}

TEST(inbox, every_regular_file_under_a_message_name_is_a_message_in_byte_order) {
    const sandbox_home home = make_home();
    const auto dir = registration_path(home.path(), "bob") / "inbox";
    // The files are written in the reverse of the expected order, so the order of creation cannot
    // pass for byte order: '0' comes before 'b', and 'b' before 'f'.
    make_file(dir / "foo.msg", "hello from foo");
    make_file(dir / "bar.msg", "hello from bar");
    make_file(dir / "01776556800000000000-42-0.msg", "from murl");
    const auto found = murl::inbox(registration_path(home.path(), "bob")).read_all();
    EXPECT_EQ(names_of(found.messages),
              (std::vector<std::string>{"01776556800000000000-42-0.msg", "bar.msg", "foo.msg"}));
    EXPECT_EQ(found.messages[1].text, "hello from bar");
    EXPECT_TRUE(found.undeliverable.empty());
}

TEST(inbox, reading_leaves_every_message_in_place) {
    const sandbox_home home = make_home();
    const murl::inbox box(registration_path(home.path(), "bob"));
    box.deposit("one");
    EXPECT_EQ(box.read_all().messages.size(), 1u);
    // The second read finds the message again: reading takes nothing away, and removal is left to
    // acknowledge and archive_all.
    EXPECT_EQ(box.read_all().messages.size(), 1u);
}

TEST(inbox, deposited_messages_keep_their_bytes_and_sort_by_arrival) {
    const sandbox_home home = make_home();
    const murl::inbox box(registration_path(home.path(), "bob"));
    // The length is given because the text holds a NUL: 4 + 2 + 3 + 1 + 3 = 13 bytes. Without it
    // the string would end after "nul".
    const std::string binary("line\r\nnul\0end", 13);
    std::vector<std::string> sent;
    for (const std::string& text : {std::string("first"), binary, std::string()}) {
        sent.push_back(box.deposit(text));
    }
    // The names must already ascend as deposit returns them; the comparison with names_of below
    // then shows that reading follows the order of sending.
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
    const auto messages = box.read_all().messages;
    ASSERT_EQ(names_of(messages), sent);
    EXPECT_EQ(messages[0].text, "first");
    EXPECT_EQ(messages[1].text, binary);
    EXPECT_EQ(messages[2].text, "");
}

TEST(inbox, a_message_larger_than_the_limit_is_refused_and_not_written) {
    const sandbox_home home = make_home();
    const murl::inbox box(registration_path(home.path(), "bob"));
    // One byte over the limit is the smallest size to refuse. The empty list afterwards shows that
    // no part of it was left under a message name.
    EXPECT_THROW(box.deposit(std::string(murl::max_message_bytes + 1, 'x')), murl::failure);
    EXPECT_TRUE(box.message_names().empty());
}

TEST(inbox, acknowledging_removes_just_that_message) {
    const sandbox_home home = make_home();
    const murl::inbox box(registration_path(home.path(), "bob"));
    const auto first = box.deposit("one");
    const auto second = box.deposit("two");
    EXPECT_TRUE(box.acknowledge(first));
    // A name that is already gone gives false, not an exception, so acknowledging twice does no
    // harm to the other message.
    EXPECT_FALSE(box.acknowledge(first));
    EXPECT_EQ(box.message_names(), std::vector<std::string>{second});
}

TEST(inbox, archiving_moves_every_message_aside_intact) {
    const sandbox_home home = make_home();
    const murl::inbox box(registration_path(home.path(), "bob"));
    const auto name = box.deposit("keep me");
    const auto folder = box.archive_all();
    // Stops the test here when there is no folder, since the lines below dereference the optional.
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(box.message_names().empty());
    EXPECT_EQ(folder->parent_path(), registration_path(home.path(), "bob") / "archive");
    EXPECT_EQ(read_file(*folder / name), "keep me");
    EXPECT_FALSE(box.archive_all()) << "nothing to archive makes no folder";
}

// The rule becomes the last part of the test's name, so it must be unique and made of letters,
// digits and underscores. The name is a std::string because one row holds a NUL.
struct message_name_row {
    const char* rule;
    std::string name;
    bool valid;
};

class message_name_rules : public testing::TestWithParam<message_name_row> {};

TEST_P(message_name_rules, decide_validity) {
    EXPECT_EQ(murl::is_valid_message_name(GetParam().name), GetParam().valid) << GetParam().name;
}

// The two length rows sit on either side of the limit: 251 letters and ".msg" make 255 bytes and
// pass, 252 make 256 and fail. Other refused names would mean something else once printed or
// opened: the line break would start a line with MESSAGE:, the slashes lead out of the folder, con
// and LPT1 are Windows devices even with an extension, and a colon names a stream on NTFS.
INSTANTIATE_TEST_SUITE_P(
    murl, message_name_rules,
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

}  // namespace
