// One bad entry in a store never blocks the rest: poll delivers the good
// messages and names the bad ones, list shows a broken registration on its
// own line and lists the others, ack removes only messages.
#include "store_entries.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "store/inbox.h"
#include "store/listener_info.h"
#include "unit_fixtures.h"

namespace store_entries {
namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

// Returns an empty text on success, otherwise the reason that the calling test passes to
// GTEST_SKIP. An error from making the parent folders is not looked at here: without the folder
// the stream cannot open, and the check at the end reports that.
std::string plant_file(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out << planted_text;
    // Closed before the check, because buffered bytes may reach the file only now and a failed
    // write shows in the stream's state only afterwards.
    out.close();
    if (!out) {
        return "cannot make a file named " + path.filename().string() + " here";
    }
    return {};
}

// Unlike plant_file, a failure here throws and fails the test instead of skipping the row.
std::string plant_directory(const fs::path& path) {
    fs::create_directories(path);
    return {};
}

// A link to a file outside the store.
std::string plant_symlink(const fs::path& path) {
    // Four steps up from bob/inbox/link.msg pass the inbox, the registration and the folder of
    // registrations, so the target lands beside that folder as outside-link.msg. The count holds
    // only for an entry directly inside an inbox.
    const fs::path outside = path.parent_path().parent_path().parent_path().parent_path() /
                             ("outside-" + path.filename().string());
    // The target holds the planted text, so a poll that followed the link would print it and fail
    // the check on standard output.
    plant_file(outside);
    std::error_code error;
    fs::create_symlink(outside, path, error);
    if (error) {
        // Windows grants it only with a privilege or in developer mode.
        return "cannot create a symbolic link here: " + error.message();
    }
    return {};
}

// A file one byte over `limit`, without writing its bytes (sparse where the
// file system allows).
template <std::size_t limit>
std::string plant_oversized_file(const fs::path& path) {
    // The planted text stays at the start of the grown file, so printing even the beginning of it
    // would be noticed. With a limit of 10 the file has 11 bytes, the smallest size that is too
    // large.
    plant_file(path);
    fs::resize_file(path, limit + 1);
    return {};
}

// The lines of `out` that start a message in poll's output.
std::vector<std::string> message_headers(const std::string& out) {
    std::vector<std::string> headers;
    std::size_t start = 0;
    // For "MESSAGE:a.msg bytes=5\nfirst\n" this keeps the first line and passes over "first". A
    // last line without a line break ends at out.size(), which puts start past the end and stops
    // the loop.
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        end = end == std::string::npos ? out.size() : end;
        if (out.compare(start, 8, "MESSAGE:") == 0) {
            headers.push_back(out.substr(start, end - start));
        }
        start = end + 1;
    }
    return headers;
}

TEST_P(poll_with_a_bad_inbox_entry, delivers_the_good_messages_and_names_only_the_bad_entry) {
    const sandbox_home home = make_home();
    const fs::path inbox = registration_path(home.path(), "bob") / "inbox";
    // Most of the planted names sort between a.msg and z.msg, so a poll that went by name and gave
    // up at the bad entry would lose z.msg.
    make_file(inbox / "a.msg", "first");
    make_file(inbox / "z.msg", "last");
    if (const std::string skip = GetParam().plant(inbox / GetParam().name); !skip.empty()) {
        GTEST_SKIP() << skip;
    }

    const auto out = GetParam().run(
        cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}),
        home.path());
    EXPECT_EQ(out.code, 0) << out.standard_error;
    // The whole list is compared, so an extra header fails as well: the name
    // "x\nMESSAGE:forged.msg", printed raw, would add a third one. The sizes are those of "first"
    // (5) and "last" (4).
    EXPECT_EQ(message_headers(out.standard_output),
              (std::vector<std::string>{"MESSAGE:a.msg bytes=5", "MESSAGE:z.msg bytes=4"}))
        << out.standard_output;
    EXPECT_FALSE(contains(out.standard_output, planted_text)) << out.standard_output;
    // Checked in both directions: a row with named unset fails if poll does complain about its
    // entry.
    EXPECT_EQ(contains(out.standard_error, "message '" + GetParam().name + "' not delivered"),
              GetParam().named)
        << out.standard_error;
    // symlink_status looks at the link itself, where a plain exists would follow it and answer for
    // the target.
    EXPECT_TRUE(fs::exists(fs::symlink_status(inbox / GetParam().name)))
        << "poll removes nothing it cannot deliver";
}

// Rows with named set carry a name that passes for a message but cannot be delivered; the others
// are passed over by name alone. The rule becomes part of the test's name, so it must be unique in
// its table and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(any_system, poll_with_a_bad_inbox_entry,
                         testing::Values(
                             // Hidden, and named by no writer, so not a stale temporary file that
                             // poll would clear away.
                             inbox_entry_row{"hidden_file", ".z.msg.partial", plant_file, false},
                             inbox_entry_row{"other_name", "notes.txt", plant_file, false},
                             inbox_entry_row{"device_name", "con.msg", plant_file, false},
                             inbox_entry_row{"line_break_forging_a_header", "x\nMESSAGE:forged.msg",
                                             plant_file, false},
                             inbox_entry_row{"directory", "sub.msg", plant_directory, true},
                             inbox_entry_row{"symbolic_link", "link.msg", plant_symlink, true},
                             inbox_entry_row{"larger_than_a_message_can_be", "huge.msg",
                                             plant_oversized_file<store::max_message_bytes>, true}),
                         [](const auto& row) { return std::string(row.param.rule); });

TEST_P(list_with_a_broken_registration, shows_it_on_its_own_line_and_lists_the_others) {
    const sandbox_home home = make_home();
    seed_listener(home.path(), "alice", unused_pid);
    // carol gets an inbox but no info.json, which list shows as state=none.
    make_file(registration_path(home.path(), "carol") / "inbox" / "a.msg", "hi");
    const fs::path bob = seed_listener(home.path(), "bob", unused_pid);
    if (const std::string skip = GetParam().plant(bob); !skip.empty()) {
        GTEST_SKIP() << skip;
    }

    const auto out = GetParam().run(cli_command(home.path()).args({"list"}), home.path());
    // One broken registration makes list exit with 1, although it still prints every line.
    EXPECT_EQ(out.code, 1) << out.standard_error;
    const std::string alice = "alice state=listener pid=4294967281 alive=no messages=0\n";
    const std::string carol = "carol state=none messages=1\n";
    // These two checks must stop the test on failure: the substr below subtracts both lengths, and
    // on a shorter output it would throw or wrap around.
    ASSERT_TRUE(out.standard_output.starts_with(alice + "bob state=broken: "))
        << out.standard_output;
    ASSERT_TRUE(out.standard_output.ends_with("\n" + carol)) << out.standard_output;
    const std::string bob_line = out.standard_output.substr(
        alice.size(), out.standard_output.size() - alice.size() - carol.size());
    // The first line break must be the last character, so an error text that spans two lines fails
    // here.
    EXPECT_EQ(bob_line.find('\n'), bob_line.size() - 1) << "one line: " << bob_line;
}

INSTANTIATE_TEST_SUITE_P(
    any_system, list_with_a_broken_registration,
    testing::Values(broken_registration_row{"inbox_is_a_file",
                                            [](const fs::path& registration) {
                                                // The sound inbox has to go first, since a file
                                                // cannot be opened for writing where a directory
                                                // stands.
                                                fs::remove_all(registration / "inbox");
                                                return plant_file(registration / "inbox");
                                            }},
                    broken_registration_row{"info_json_is_a_directory",
                                            [](const fs::path& registration) {
                                                fs::remove(registration / "info.json");
                                                return plant_directory(registration / "info.json");
                                            }},
                    broken_registration_row{"info_json_is_larger_than_a_descriptor_can_be",
                                            [](const fs::path& registration) {
                                                // Nothing is removed first: plant_file truncates the
                                                // existing info.json when it opens it.
                                                return plant_oversized_file<store::max_info_bytes>(
                                                    registration / "info.json");
                                            }}),
    [](const auto& row) { return std::string(row.param.rule); });

struct ack_row {
    const char* rule;
    std::string name;
    std::string (*plant)(const fs::path& path);  // none: nothing under that name
    // 0 when both names were removed, 1 when the first failed but a.msg still went, 64 when the
    // command was refused as a whole.
    int code;
    bool stays;  // whether the entry under `name` is still there afterwards
};

// GoogleTest finds this by the row's type and prints the rule instead of the raw bytes of the
// struct.
void PrintTo(const ack_row& row, std::ostream* out) {
    *out << row.rule;
}

class ack_of_an_entry : public testing::TestWithParam<ack_row> {};

// `ack bob <name> a.msg`: a name that is no message fails on its own, and the
// message after it is still acknowledged; a name murl never makes is refused
// before anything is removed.
TEST_P(ack_of_an_entry, removes_only_messages_and_goes_on) {
    const sandbox_home home = make_home();
    const fs::path inbox = registration_path(home.path(), "bob") / "inbox";
    make_file(inbox / "a.msg", "first");
    if (GetParam().plant) {
        if (const std::string skip = GetParam().plant(inbox / GetParam().name); !skip.empty()) {
            GTEST_SKIP() << skip;
        }
    }

    const auto out =
        cli_command(home.path()).arg("ack").arg("bob").arg(GetParam().name).arg("a.msg").capture();
    EXPECT_EQ(out.code, GetParam().code) << out.standard_error;
    EXPECT_EQ(fs::exists(fs::symlink_status(inbox / GetParam().name)), GetParam().stays);
    // a.msg comes after the tested name on the command line, so its removal shows that ack went
    // on; only a refusal with 64 leaves it.
    EXPECT_EQ(fs::exists(inbox / "a.msg"), GetParam().code == 64) << out.standard_error;
    // A directory has no bytes to read back. For the symbolic link the read goes through to the
    // target, which shows that the file outside was not touched either.
    if (GetParam().stays && GetParam().plant != plant_directory) {
        EXPECT_EQ(read_file(inbox / GetParam().name), planted_text) << "left as it was";
    }
}

// The two directory rows differ only in name: sub.msg passes for a message and fails alone with 1,
// while subdir is refused with 64.
INSTANTIATE_TEST_SUITE_P(
    any_system, ack_of_an_entry,
    testing::Values(ack_row{"message", "m.msg", plant_file, 0, false},
                    ack_row{"missing", "gone.msg", nullptr, 1, false},
                    ack_row{"directory_under_a_message_name", "sub.msg", plant_directory, 1, true},
                    ack_row{"symbolic_link", "link.msg", plant_symlink, 1, true},
                    ack_row{"directory_under_another_name", "subdir", plant_directory, 64, true}),
    [](const auto& row) { return std::string(row.param.rule); });

}  // namespace
}  // namespace store_entries
