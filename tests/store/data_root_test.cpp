// The data root: which paths may be one, where it is made, and the murlery
// in it, one spelling per id.
#include "store/data_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/files.h"
#include "fixtures/sandbox_home.h"
#include "platform/directory.h"
#include "platform/target_os.h"
#include "store/error.h"
#include "store_sandbox.h"
#include "test_thread.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;

using store_sandbox::make_store_home;
using store_sandbox::root_of;

// A path that would not name one folder wherever murl runs is refused before
// anything is looked at, and one whose folder above is missing is refused
// whether or not the data root is to be made: nothing is made either way.
struct refused_root_row {
    // Also becomes the test's name suffix, and GoogleTest takes only letters, digits and
    // underscores there, each name used once.
    const char* rule;
    // A function rather than a path, because the rows are built when the tests are registered,
    // before any test has made its home folder. The lambdas capture nothing, so they convert to
    // this plain pointer.
    std::filesystem::path (*path)(const std::filesystem::path& home);
    store::refusal why;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the row's own
// namespace. Without it a failing row would be printed as raw bytes.
void PrintTo(const refused_root_row& row, std::ostream* out) {
    *out << row.rule;
}

std::vector<refused_root_row> refused_root_rows() {
    using std::filesystem::path;
    // The drive and share rows run on every platform. Where a backslash and a colon are ordinary
    // characters, "C:store" or "\\server\share" is simply a relative name, so the same refusal is
    // expected for it there.
    std::vector<refused_root_row> rows = {
        {"relative", [](const path&) { return path("store"); },
         store::refusal::data_root_not_absolute},
        {"drive_relative", [](const path&) { return path("C:store"); },
         store::refusal::data_root_not_absolute},
        {"drive_alone", [](const path&) { return path("C:"); },
         store::refusal::data_root_not_absolute},
        {"rooted_without_a_drive", [](const path&) { return path(R"(\store)"); },
         store::refusal::data_root_not_absolute},
        {"server_without_a_share", [](const path&) { return path(R"(\\server)"); },
         store::refusal::data_root_not_absolute},
        {"share_without_a_separator_after_it",
         [](const path&) { return path(R"(\\server\share)"); },
         store::refusal::data_root_not_absolute},
        {"dot_dot_component", [](const path& home) { return home / "ghost" / ".." / "store"; },
         store::refusal::data_root_with_dot_component},
        {"dot_component", [](const path& home) { return home / "." / "store"; },
         store::refusal::data_root_with_dot_component},
        {"no_folder_above", [](const path& home) { return home / "ghost" / "store"; },
         store::refusal::no_folder_above_data_root},
    };
    // Windows drops blanks and dots at the end of a name, so "store " and "store" would lead to
    // one folder. Elsewhere these are names of their own, and the rows would not hold.
    if (platform::is_windows) {
        rows.push_back({"name_ending_in_a_blank", [](const path& home) { return home / "store "; },
                        store::refusal::name_ending_in_blank_or_dot});
        rows.push_back({"name_ending_in_a_dot", [](const path& home) { return home / "store."; },
                        store::refusal::name_ending_in_blank_or_dot});
    }
    return rows;
}

class refused_data_root : public testing::TestWithParam<refused_root_row> {};

// A refusal is a thrown store::error, not an empty result; the empty result is kept for a
// well-formed path whose folder is merely not there yet.
TEST_P(refused_data_root, is_refused_for_its_rule_and_nothing_is_made) {
    const temporary_directory home = make_store_home();
    const std::filesystem::path path = GetParam().path(home.path());
    // With create::yes this shows that the refusal comes before the making, and with create::no
    // that a missing folder above is an error even for a caller who wants nothing made.
    for (const auto how : {store::data_root::create::yes, store::data_root::create::no}) {
        try {
            store::data_root::open(path, how);
            ADD_FAILURE() << "opened " << path;
        } catch (const store::error& error) {
            EXPECT_EQ(error.code(), GetParam().why) << error.what();
            // Here the error names the folder that is missing, not the path asked for: for
            // home/ghost/store the entry is home/ghost. The other rules find fault with the path
            // itself, so they give it back unchanged.
            if (GetParam().why == store::refusal::no_folder_above_data_root) {
                EXPECT_EQ(error.entry(), store::data_root::folder_above(path));
            } else {
                EXPECT_EQ(error.entry(), path);
            }
        }
    }
    // Checks the whole home and not just the path, so a "ghost" folder made on the way to the data
    // root would be noticed too.
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

INSTANTIATE_TEST_SUITE_P(store, refused_data_root, testing::ValuesIn(refused_root_rows()),
                         [](const testing::TestParamInfo<refused_root_row>& row) {
                             return std::string(row.param.rule);
                         });

// The home folder exists here, so only the data root itself is missing. That is an ordinary answer
// with create::no: an empty result, with no exception, unlike the row no_folder_above.
TEST(data_root, is_not_made_when_it_is_only_opened) {
    const temporary_directory home = make_store_home();
    EXPECT_FALSE(store::data_root::open(data_root(home.path()), store::data_root::create::no));
    EXPECT_FALSE(std::filesystem::exists(data_root(home.path())));
}

// folder_above works on the path's text: none of these folders has to exist on the machine running
// the test.
TEST(data_root, is_made_in_the_folder_above_it) {
    struct row {
        const char* rule;
        std::filesystem::path data_root;
        std::filesystem::path above;
    };
    // Both tables are compiled on every platform and the condition picks one at run time, so a row
    // that does not compile breaks the build everywhere.
    const std::vector<row> rows =
        platform::is_windows
            ? std::vector<row>{
                  {"a drive", LR"(C:\users\me\.trel)", LR"(C:\users\me)"},
                  {"trailing separators", LR"(C:\users\me\.trel\\)", LR"(C:\users\me)"},
                  {"right below a drive's root", LR"(C:\trel)", LR"(C:\)"},
                  {"extended-length", LR"(\\?\C:\users\.trel)", LR"(\\?\C:\users)"},
                  // Not the volume `\\?\C:`, which is no folder.
                  {"right below an extended-length drive's root", LR"(\\?\C:\trel)",
                   LR"(\\?\C:\)"},
                  {"a share", LR"(\\server\share\me\.trel)", LR"(\\server\share\me)"},
              }
            : std::vector<row>{
                  {"a folder", "/home/me/.trel", "/home/me"},
                  {"trailing separators", "/home/me/.trel//", "/home/me"},
                  {"right below the root", "/trel", "/"},
                  {"a colon is part of a name", "/a:/trel", "/a:/"},
              };
    for (const row& r : rows) {
        // Compares the native strings, because path's own == goes by components and would let a
        // doubled separator pass. The exact text matters at a root, where "C:\" is a folder and
        // "C:" is not an absolute path.
        EXPECT_EQ(store::data_root::folder_above(r.data_root).native(), r.above.native()) << r.rule;
    }
}

// root_of makes the data root, as the second check shows, but reading from it must not go on to
// make the murlery. A missing murlery counts as an empty one: no registrations, and no "bob" to
// open, with no exception in either case.
TEST(data_root, lists_no_registrations_without_a_murlery_and_makes_none) {
    const temporary_directory home = make_store_home();
    EXPECT_TRUE(root_of(home.path()).registrations().empty());
    EXPECT_TRUE(std::filesystem::is_directory(data_root(home.path())));
    EXPECT_FALSE(std::filesystem::exists(data_root(home.path()) / "murlery"));
    EXPECT_FALSE(root_of(home.path()).open_registration("bob"));
}

// Byte order puts capitals first: 'A' is 0x41, 'b' 0x62 and 'z' 0x7A, so Alpha comes before bob.
// An order that ignored letter case would give the same list here.
TEST(data_root, lists_registration_directories_in_byte_order) {
    const temporary_directory home = make_store_home();
    make_file(home.path() / ".trel/murlery/zed/inbox/.keep", "");
    make_file(home.path() / ".trel/murlery/Alpha/inbox/.keep", "");
    make_file(home.path() / ".trel/murlery/bob/inbox/.keep", "");
    // Two entries that must not be listed: a plain file under a name that would otherwise do, and
    // a real folder whose name starts with a dot.
    make_file(home.path() / ".trel/murlery/a-file", "");
    make_file(home.path() / ".trel/murlery/.hidden/inbox/.keep", "");
    std::vector<std::string> ids;
    for (const store::registration_entry& entry : root_of(home.path()).registrations()) {
        EXPECT_EQ(entry.kind, platform::entry_kind::directory) << entry.id;
        ids.push_back(entry.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"Alpha", "bob", "zed"}));
}

// --- One spelling per id ------------------------------------------------------

// The names in the murlery, as the system lists them (on Windows, the
// spelling a folder was made with), hidden ones left out.
std::vector<std::string> murlery_names(const std::filesystem::path& home) {
    std::vector<std::string> names;
    // The iterator throws if there is no murlery, so call this only after a registration has been
    // made or laid down. It yields entries in no set order, hence the sort below.
    for (const auto& entry : std::filesystem::directory_iterator(data_root(home) / "murlery")) {
        const std::string name = entry.path().filename().string();
        // Leaves out the murlery's own .lock file, which would otherwise add a name to every
        // expected list.
        if (!name.starts_with('.')) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(data_root, refuses_an_agent_whose_id_differs_from_another_only_in_letter_case) {
    const temporary_directory home = make_store_home();
    const store::data_root root = root_of(home.path());
    // The first spelling made is the one that counts; each later one is measured against what is
    // already in the folder.
    root.make_registration("bob");
    for (const std::string id : {"Bob", "BOB", "bOb"}) {
        SCOPED_TRACE(id);
        try {
            root.make_registration(id);
            ADD_FAILURE() << "made a registration for " << id << " beside bob";
        } catch (const store::error& error) {
            EXPECT_EQ(error.code(), store::refusal::letter_case_twin);
            EXPECT_EQ(error.action(), "creating");
            // The error carries both sides: entry is the path that was asked for, in the caller's
            // spelling, and in_the_way is the name already there.
            EXPECT_EQ(error.entry(), data_root(home.path()) / "murlery" / id);
            EXPECT_EQ(error.in_the_way(), "bob");
            EXPECT_EQ(error.reason(),
                      "another agent's id differs from it only in letter case: 'bob'");
        }
    }
    // Catches a folder made before the refusal was thrown, which the error alone would not show.
    EXPECT_EQ(murlery_names(home.path()), std::vector<std::string>{"bob"});
    EXPECT_EQ(root.make_registration("bob").path(), data_root(home.path()) / "murlery" / "bob")
        << "the exact spelling keeps its registration";
    // The whole id is compared, so one that merely begins with another, as bobby does with bob, is
    // no twin.
    root.make_registration("bobby");
    EXPECT_EQ(murlery_names(home.path()), (std::vector<std::string>{"bob", "bobby"}));
}

TEST(data_root, opens_a_registration_only_under_its_exact_spelling) {
    const temporary_directory home = make_store_home();
    const store::data_root root = root_of(home.path());
    // The message marks the folder, so the count at the end shows that the exact spelling led to
    // this one and not to a fresh, empty folder.
    root.make_registration("bob").make_inbox().deposit("for bob");
    // A wrong spelling is answered as an absent agent, not with the letter_case_twin error that
    // making it would give.
    EXPECT_FALSE(root.open_registration("Bob")) << "on Windows this would be bob's folder";
    EXPECT_FALSE(root.open_registration("BOB"));
    const auto bob = root.open_registration("bob");
    ASSERT_TRUE(bob.has_value());
    EXPECT_EQ(bob->open_inbox()->message_names().size(), 1u);
}

TEST(data_root, keeps_both_spellings_of_a_store_that_holds_them) {
    const temporary_directory home = make_store_home();
    // Laid down as files, since make_registration would refuse the second spelling.
    make_file(data_root(home.path()) / "murlery" / "bob" / "inbox" / "a.msg", "for bob");
    // Only "bob" exists at this point, so finding "Bob" means that the file system ignores letter
    // case.
    if (std::filesystem::exists(data_root(home.path()) / "murlery" / "Bob")) {
        GTEST_SKIP() << "this file system ignores letter case: it cannot hold both";
    }
    make_file(data_root(home.path()) / "murlery" / "Bob" / "inbox" / "b.msg", "for Bob");
    const store::data_root root = root_of(home.path());
    for (const std::string id : {"bob", "Bob"}) {
        SCOPED_TRACE(id);
        // An exact match goes before the look for a twin. Otherwise each id would be refused
        // because of the other, and neither agent could reach its messages.
        EXPECT_EQ(root.make_registration(id).path(), data_root(home.path()) / "murlery" / id);
        const auto names = root.open_registration(id)->open_inbox()->message_names();
        EXPECT_EQ(names, std::vector<std::string>{id == "bob" ? "a.msg" : "b.msg"});
    }
}

TEST(data_root, counts_any_entry_of_the_murlery_as_a_spelling_taken) {
    const temporary_directory home = make_store_home();
    // A plain file, which registrations() would not list, so the check for twins cannot rest on
    // that list.
    make_file(data_root(home.path()) / "murlery" / "Bob", "not a folder");
    try {
        root_of(home.path()).make_registration("bob");
        ADD_FAILURE() << "made bob beside the file Bob";
    } catch (const store::error& error) {
        EXPECT_EQ(error.code(), store::refusal::letter_case_twin);
        EXPECT_EQ(error.in_the_way(), "Bob");
    }
}

// The look for another spelling and the making of the folder happen under
// the murlery's lock: while another holds it, no folder appears; once it is
// let go, the waiting murl makes it.
TEST(data_root, makes_a_new_folder_only_under_the_murlery_lock) {
    const temporary_directory home = make_store_home();
    const store::data_root root = root_of(home.path());
    root.make_registration("alice");
    std::error_code error;
    // A handle of the test's own, apart from root, so that the lock is held by somebody other than
    // the one making the folder.
    const auto murlery = platform::directory::open(data_root(home.path()) / "murlery", error);
    ASSERT_TRUE(murlery.has_value()) << error.message();
    // The lock lasts as long as this object does; the reset further down is what lets it go.
    auto held = murlery->lock(".lock", std::chrono::milliseconds(0), error);
    ASSERT_TRUE(held.has_value()) << error.message();

    EXPECT_EQ(root.make_registration("alice").id(), "alice")
        << "an existing folder is used without waiting for the lock";

    test_thread maker([&] { root.make_registration("bob"); });
    // Gives the maker time to reach the lock. On a slow machine it may not have got there yet, and
    // then the check below passes without proving much, but it cannot fail wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(murlery_names(home.path()), std::vector<std::string>{"alice"})
        << "a folder was made while another held the murlery's lock";
    // Has to come before the join: the maker cannot make its folder while the lock is held, and
    // this thread would be waiting for the maker.
    held.reset();
    maker.join();
    EXPECT_EQ(murlery_names(home.path()), (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(root.registrations().size(), 2u) << "the lock file is no registration";
    EXPECT_TRUE(std::filesystem::is_regular_file(data_root(home.path()) / "murlery" / ".lock"));
}

// Two murls making two spellings at once: one of them gets its folder, the
// other is refused, never both.
TEST(data_root, lets_one_of_two_spellings_made_at_once_win) {
    // Which maker gets there first is up to the scheduler, so one round proves little. Each round
    // takes a fresh home, because a folder left from the last one would settle the race
    // beforehand.
    for (int round = 0; round < 50; ++round) {
        const temporary_directory home = make_store_home();
        const store::data_root root = root_of(home.path());
        root.make_registration("alice");  // the murlery exists: both race for the folder only
        // What each maker met: nothing (it made its folder) or the error.
        const auto make = [&](const std::string& id) -> std::optional<std::error_code> {
            try {
                root.make_registration(id);
                return std::nullopt;
            } catch (const store::error& error) {
                return error.code();
            }
        };
        // Each thread writes only its own result, and both are read after the joins, so they need
        // no lock.
        std::optional<std::error_code> upper_met;
        std::optional<std::error_code> lower_met;
        test_thread upper([&] { upper_met = make("Bob"); });
        test_thread lower([&] { lower_met = make("bob"); });
        upper.join();
        lower.join();
        // Not equal means that exactly one maker met an error: two errors would leave no folder,
        // and none would leave both.
        EXPECT_NE(upper_met.has_value(), lower_met.has_value()) << "round " << round;
        for (const auto& met : {upper_met, lower_met}) {
            // The winner has no error, so value_or puts in the expected code and the check passes;
            // only the loser is really tested. The message is built only on failure, when met is
            // sure to hold an error, so the dereference is sound.
            EXPECT_EQ(met.value_or(store::refusal::letter_case_twin),
                      store::refusal::letter_case_twin)
                << "round " << round << ": " << met->message();
        }
        // alice and the winner make two. Three would mean that both spellings got a folder.
        EXPECT_EQ(murlery_names(home.path()).size(), 2u) << "round " << round;
    }
}

}  // namespace
