// No link below the data root is ever followed: a symbolic link planted at
// any level of the store (the murlery, a registration, its inbox or archive,
// each of its files) is refused for that entry, named, and nothing outside
// the store changes, whatever command runs.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "test_thread.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

// What every file outside the store holds: it must never be printed.
constexpr std::string_view outside_text = "OUTSIDE-SECRET";

// Everything below `root` as one text: each entry's path, kind, mode and
// content, in order. Two snapshots differ exactly when something changed.
std::string snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        std::ostringstream line;
        line << std::oct << status.st_mode << ' ';
        if (S_ISREG(status.st_mode)) {
            line << read_file(entry.path());
        } else if (S_ISLNK(status.st_mode)) {
            line << fs::read_symlink(entry.path()).string();
        }
        entries[fs::relative(entry.path(), root).string()] = line.str();
    }
    std::string text;
    for (const auto& [path, line] : entries) {
        text.append(path).append(": ").append(line).append("\n");
    }
    return text;
}

// A folder shaped like the store at every level, so that a murl that
// followed a link into it, at whatever level, would find messages to print,
// move or remove, stale temporary files to sweep, and registration files to
// rewrite.
void fill_outside(const fs::path& outside) {
    for (const fs::path& level :
         {outside, outside / "bob", outside / "inbox", outside / "bob" / "inbox"}) {
        make_file(level / "a.msg", outside_text);
        make_file(level / ".a.msg.4294967281.tmp", outside_text);
        make_file(level / "info.json", outside_text);
        make_file(level / "ready", outside_text);
    }
    make_file(outside / "secret.txt", outside_text);
}

struct link_row {
    const char* rule;
    const char* where;   // below <data root>/murlery
    const char* target;  // below the outside folder
};

void PrintTo(const link_row& row, std::ostream* out) {
    *out << row.rule;
}

struct command_row {
    const char* rule;
    std::vector<std::string_view> arguments;
};

const link_row link_rows[] = {
    {"murlery", "", ""},
    {"registration", "bob", ""},
    {"inbox", "bob/inbox", "inbox"},
    {"archive", "bob/archive", ""},
    {"descriptor", "bob/info.json", "secret.txt"},
    {"ready_marker", "bob/ready", "secret.txt"},
    {"lock_file", "bob/.lock", "secret.txt"},
    {"message", "bob/inbox/m.msg", "secret.txt"},
};

const command_row command_rows[] = {
    {"send", {"send", "bob", "hi"}},
    {"poll", {"poll", "bob", "listen", "--pulse-interval", "1"}},
    {"poll_setup", {"poll", "bob", "listen", "--pulse-interval", "1", "--setup"}},
    {"ack", {"ack", "bob", "a.msg", "m.msg"}},
    {"list", {"list"}},
};

class link_in_the_store : public testing::TestWithParam<std::tuple<link_row, command_row>> {};

// What `command` says about the link at `where`: the entry's name and the
// word "link" where it reaches the entry (every command uses the murlery, the
// registration and the inbox; list and poll the descriptor; poll the ready
// marker, the lock and each message; only --setup the archive), just the name
// where ack finds no message under it, and nothing where it never looks.
enum class says { link, name, nothing };

says what_is_said(const std::string& command, const std::string& where) {
    const bool poll = command.starts_with("poll");
    if (where.empty() || where == "bob" || where == "bob/inbox") {
        return says::link;
    }
    if (where == "bob/archive") {
        return command == "poll_setup" ? says::link : says::nothing;
    }
    if (where == "bob/info.json") {
        return poll || command == "list" ? says::link : says::nothing;
    }
    if (where == "bob/ready" || where == "bob/.lock") {
        return poll ? says::link : says::nothing;
    }
    return poll ? says::link : command == "ack" ? says::name : says::nothing;  // the message
}

TEST_P(link_in_the_store, is_refused_and_never_followed) {
    const auto& [place, command] = GetParam();
    const sandbox_home home = make_home();
    const fs::path murlery = data_root(home.path()) / "murlery";
    // A sound registration with a message, and a stale temporary file that
    // the sweep takes away.
    seed_listener(home.path(), "bob", unused_pid);
    make_file(murlery / "bob" / "inbox" / "a.msg", "inside");
    make_file(murlery / "bob" / "inbox" / ".b.msg.4294967281.tmp", "stale");
    const fs::path outside = home.path() / "outside";
    fill_outside(outside);
    const fs::path link = std::string_view(place.where).empty() ? murlery : murlery / place.where;
    fs::remove_all(link);
    fs::create_directories(link.parent_path());
    fs::create_symlink(outside / place.target, link);
    const std::string before = snapshot(outside);

    cli_command run(home.path());
    for (const std::string_view argument : command.arguments) {
        run.arg(std::string(argument));
    }
    const auto out = run.capture();
    const std::string said = out.standard_error + out.standard_output;

    EXPECT_EQ(snapshot(outside), before) << "changed outside the store; murl said: " << said;
    EXPECT_FALSE(contains(out.standard_output, outside_text)) << out.standard_output;
    // A listener that registers replaces a link in place of its own files
    // (and removes `ready` again when it ends); every other link stays where
    // it was.
    const bool replaced =
        command.rule == std::string_view("poll") || command.rule == std::string_view("poll_setup");
    if (replaced && (place.where == std::string_view("bob/info.json") ||
                     place.where == std::string_view("bob/ready"))) {
        EXPECT_FALSE(fs::is_symlink(link)) << said;
    } else {
        EXPECT_TRUE(fs::is_symlink(link)) << said;
    }
    const says expected = what_is_said(command.rule, place.where);
    if (expected != says::nothing) {
        const std::string named = fs::path(place.where).filename().string();
        EXPECT_TRUE(contains(said, named.empty() ? "murlery" : named)) << said;
    }
    if (expected == says::link) {
        EXPECT_TRUE(contains(said, "link")) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(every_level_and_command, link_in_the_store,
                         testing::Combine(testing::ValuesIn(link_rows),
                                          testing::ValuesIn(command_rows)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).rule) + "_" +
                                    std::get<1>(row.param).rule;
                         });

// A message swapped for a link and back while listeners read the inbox: the
// entry is judged on the handle that reads it, so no poll ever prints what the
// link points to.
TEST(message_swapped_for_a_link, is_never_delivered_through_it) {
    const sandbox_home home = make_home();
    const fs::path inbox = registration_path(home.path(), "bob") / "inbox";
    make_file(inbox / "a.msg", "inside");
    const fs::path secret = make_file(home.path() / "outside" / "secret.txt", outside_text);

    std::atomic<bool> done = false;
    test_thread swapper([&] {
        int round = 0;
        while (!done) {
            const fs::path staged = inbox / ".swap";
            if (++round % 2 == 0) {
                fs::create_symlink(secret, staged);
            } else {
                make_file(staged, "regular");
            }
            fs::rename(staged, inbox / "m.msg");
        }
    });
    int printed_links = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int polls = 0;
    while (std::chrono::steady_clock::now() < until || polls < 15) {
        const auto out = cli_command(home.path())
                             .args({"poll", "bob", "listen", "--pulse-interval", "1"})
                             .capture();
        ++polls;
        printed_links += contains(out.standard_output, outside_text) ? 1 : 0;
    }
    done = true;
    swapper.join();
    EXPECT_EQ(printed_links, 0) << "of " << polls << " polls";
}

}  // namespace
