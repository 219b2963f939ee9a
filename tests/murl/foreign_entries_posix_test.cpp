// A store that others cannot steer: every folder and lock file of the store
// that murl uses must be the user's alone, owned by the user and writable by
// no one else, and a lock file must have one name; anything else is refused
// with its owner and mode and what to do, never used. What the user owns
// and others may only read is made private (0700, 0600).
//
// The rows of another user's entries need two users: the CLI runs as
// unprivileged_user() in a home handed over to that user, and this process
// (root) plants what "another user" made. Run by an ordinary user, who has no
// second user to plant as, those rows are skipped.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/sandbox_home.h"
#include "held_lock.h"
#include "unit_fixtures.h"
#include "unprivileged_user.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

constexpr std::string_view planted_text = "PLANTED-BY-ANOTHER-USER";

mode_t mode_of(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        ADD_FAILURE() << "cannot look at " << path;
        return 0;
    }
    return status.st_mode & 07777;
}

void set_mode(const fs::path& path, mode_t mode) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// bob's registration as a listener of this user left it, with a message.
fs::path seed_bob(const fs::path& home) {
    fs::path bob = data_root(home) / "murlery" / "bob";
    make_file(bob / "inbox" / "a.msg", "for bob");
    make_file(bob / "listener.lock");
    make_file(bob / ".lock");
    return bob;
}

// What a row leaves in place while the CLI runs: a lock held on a planted
// file, as its other user's listener would hold it.
struct scene {
    std::optional<handoff_integration::held_lock> held;
};

struct foreign_entry_row {
    const char* rule;
    bool other_user;  // planted by this process as another user than the CLI's
    // Plants the entry in `home`, whose store is bob's (seed_bob), after the
    // home was handed over to the CLI's user; returns the planted entry.
    std::function<fs::path(const fs::path& home, scene& held)> plant;
    std::vector<std::string> args;
    // Each must be in the CLI's standard error.
    std::vector<std::string> said;
    // More to check once the CLI ran; may be empty.
    std::function<void(const fs::path& home, const handoff_integration::captured_output& out)>
        check = {};
};

void PrintTo(const foreign_entry_row& row, std::ostream* out) {
    *out << row.rule;
}

class foreign_store_entry : public testing::TestWithParam<foreign_entry_row> {};

TEST_P(foreign_store_entry, is_refused_with_its_owner_and_mode_and_what_to_do) {
    const foreign_entry_row& row = GetParam();
    const uid_t user = row.other_user ? unprivileged_user() : ::geteuid();
    if (row.other_user && user == ::geteuid()) {
        GTEST_SKIP() << "needs root, to plant as another user than the CLI's";
    }
    const sandbox_home home = make_home();
    seed_bob(home.path());
    hand_over(home.path(), user);
    scene held;
    const fs::path planted = row.plant(home.path(), held);
    cli_command command(home.path());
    for (const std::string& word : row.args) {
        command.arg(word);
    }
    const auto out = run_as_user(command, user);
    EXPECT_EQ(out.code, 1) << out.standard_error;
    EXPECT_NE(out.standard_error.find("murl: "), std::string::npos) << out.standard_error;
    EXPECT_NE(out.standard_error.find(path_text(planted)), std::string::npos)
        << "names the entry: " << out.standard_error;
    for (const std::string& words : row.said) {
        EXPECT_NE(out.standard_error.find(words), std::string::npos)
            << "says '" << words << "': " << out.standard_error;
    }
    EXPECT_EQ(out.standard_error.find("DUPLICATE"), std::string::npos) << out.standard_error;
    EXPECT_EQ(out.standard_output.find(planted_text), std::string::npos) << out.standard_output;
    if (row.check) {
        row.check(home.path(), out);
    }
}

const std::string other_owner = "owned by another user (owner uid 0";
const std::string this_user = "this user is uid " + std::to_string(unprivileged_user());

fs::path murlery_of(const fs::path& home) {
    return data_root(home) / "murlery";
}

INSTANTIATE_TEST_SUITE_P(
    murl, foreign_store_entry,
    testing::Values(
        // Finding: a registration made first by another user fed the victim
        // their message, and their lock kept the victim's listener out.
        foreign_entry_row{"registration_made_by_another_user",
                          true,
                          [](const fs::path& home, scene&) {
                              fs::path carol = murlery_of(home) / "carol";
                              make_file(carol / "inbox" / "00000000000000000001-1-0.msg",
                                        planted_text);
                              set_mode(carol, 0755);
                              return carol;
                          },
                          {"poll", "carol", "listen", "--pulse-interval", "1"},
                          {other_owner, "mode 0755", this_user, "chown"}},
        foreign_entry_row{"listener_lock_held_by_another_user",
                          true,
                          [](const fs::path& home, scene& held) {
                              fs::path lock = murlery_of(home) / "bob" / "listener.lock";
                              fs::remove(lock);
                              make_file(lock);
                              set_mode(lock, 0644);
                              std::error_code error;
                              held.held = handoff_integration::held_lock::acquire(lock, error);
                              EXPECT_TRUE(held.held) << error.message();
                              return lock;
                          },
                          {"poll", "bob", "listen", "--pulse-interval", "1"},
                          {other_owner, "mode 0644"}},
        // Finding: owning only the murlery, another user could move a
        // registration aside.
        foreign_entry_row{"murlery_of_another_user",
                          true,
                          [](const fs::path& home, scene&) {
                              fs::path murlery = murlery_of(home);
                              EXPECT_EQ(::chown(murlery.c_str(), 0, 0), 0);
                              set_mode(murlery, 0777);
                              return murlery;
                          },
                          {"send", "bob", "hi"},
                          {other_owner, "mode 0777"}},
        foreign_entry_row{"data_root_of_another_user",
                          true,
                          [](const fs::path& home, scene&) {
                              fs::path root = data_root(home);
                              EXPECT_EQ(::chown(root.c_str(), 0, 0), 0);
                              set_mode(root, 0755);
                              return root;
                          },
                          {"list"},
                          {other_owner, "TREL_HOME"}},
        foreign_entry_row{"murlery_that_others_may_write",
                          false,
                          [](const fs::path& home, scene&) {
                              set_mode(murlery_of(home), 0777);
                              return murlery_of(home);
                          },
                          {"send", "bob", "hi"},
                          {"writable by other users", "mode 0777", "chmod go-w"}},
        foreign_entry_row{"data_root_that_its_group_may_write",
                          false,
                          [](const fs::path& home, scene&) {
                              set_mode(data_root(home), 0770);
                              return data_root(home);
                          },
                          {"list"},
                          {"writable by other users", "mode 0770"}},
        foreign_entry_row{"registration_lock_that_others_may_write",
                          false,
                          [](const fs::path& home, scene&) {
                              fs::path lock = murlery_of(home) / "bob" / ".lock";
                              set_mode(lock, 0666);
                              return lock;
                          },
                          {"poll", "bob", "listen", "--pulse-interval", "1"},
                          {"writable by other users", "mode 0666"}},
        // Finding: poll made a file elsewhere that a hard link planted as
        // listener.lock named private (664 became 600).
        foreign_entry_row{"listener_lock_that_is_a_hard_link",
                          false,
                          [](const fs::path& home, scene&) {
                              const fs::path outside = make_file(home / "outside", "theirs");
                              set_mode(outside, 0664);
                              fs::path lock = murlery_of(home) / "bob" / "listener.lock";
                              fs::remove(lock);
                              fs::create_hard_link(outside, lock);
                              return lock;
                          },
                          {"poll", "bob", "listen", "--pulse-interval", "1"},
                          {"a hard link", "2 names", "remove this name"},
                          [](const fs::path& home, const handoff_integration::captured_output&) {
                              EXPECT_EQ(mode_of(home / "outside"), 0664u)
                                  << "the file elsewhere keeps its mode";
                          }}),
    [](const testing::TestParamInfo<foreign_entry_row>& row) {
        return std::string(row.param.rule);
    });

// A store that an earlier murl or `mkdir -p` left readable by everyone is
// made private by the first murl that uses it: agent ids and message names
// are no one else's business. The data root is the user's choice and keeps
// its mode.
struct tightened_row {
    const char* rule;
    const char* entry;  // below the data root
    mode_t before;
    mode_t after;
};

void PrintTo(const tightened_row& row, std::ostream* out) {
    *out << row.rule;
}

class store_left_readable : public testing::TestWithParam<tightened_row> {};

TEST_P(store_left_readable, is_made_private_by_the_next_poll) {
    const tightened_row& row = GetParam();
    const sandbox_home home = make_home();
    seed_bob(home.path());
    const fs::path entry = data_root(home.path()) / row.entry;
    set_mode(entry, row.before);
    const auto out =
        cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_EQ(mode_of(entry), row.after) << row.entry;
}

INSTANTIATE_TEST_SUITE_P(
    murl, store_left_readable,
    testing::Values(tightened_row{"murlery", "murlery", 0755, 0700},
                    tightened_row{"registration", "murlery/bob", 0755, 0700},
                    tightened_row{"inbox", "murlery/bob/inbox", 0705, 0700},
                    tightened_row{"registration_lock", "murlery/bob/.lock", 0644, 0600},
                    tightened_row{"listener_lock", "murlery/bob/listener.lock", 0640, 0600},
                    tightened_row{"data_root_keeps_its_mode", "", 0755, 0755}),
    [](const testing::TestParamInfo<tightened_row>& row) { return std::string(row.param.rule); });

}  // namespace
