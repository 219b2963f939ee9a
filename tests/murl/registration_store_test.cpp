/*
 * Checks how a listener's registration is kept on disk: its JSON descriptor, the listing of ids,
 * the lookup of a running listener, and what claim and release leave behind. The store tests each
 * work in their own sandbox home, lay out files through helpers or claim, and then ask the store
 * or read the files directly. A descriptor alone does not make a running listener: the ready file
 * and the recorded process count too. `unused_pid` plays the process that has ended, and this test
 * process plays the one that is alive.
 */
#include "murl/registration_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "murl/inbox.h"
#include "platform/current_process.h"
#include "platform/process_liveness.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;

using murl::listener_info;
using murl::registration_store;

// Fixed values, so that the JSON can be compared as a whole string. `murl_id` differs from the
// "bob" it is claimed under below, which shows that claim stores the descriptor as given.
listener_info sample_info() {
    return listener_info{
        .murl_id = "dup-bypass-test",
        .started = "2026-04-19T00:00:00Z",
        .mode = "listen",
        .pid = 4242,
        .session_id = "test",
        .state = "listener",
        .process_start = std::nullopt,
    };
}

// Comparing the whole string also fixes the spacing and rules out a trailing newline. The empty
// `process_start` yields no member at all, not a null.
TEST(info_json, is_one_line_with_the_members_in_order) {
    EXPECT_EQ(murl::to_info_json(sample_info()),
              R"({"murl_id":"dup-bypass-test","started":"2026-04-19T00:00:00Z","mode":"listen",)"
              R"("pid":4242,"session_id":"test","state":"listener"})");
}

TEST(info_json, escapes_what_json_requires) {
    auto info = sample_info();
    info.session_id = "quote\" backslash\\ line\n";
    // In the raw literal \" and \n are two characters each, as they must stand in the JSON. The
    // search includes the closing quote, so nothing may follow the escaped line break within the
    // value.
    EXPECT_NE(murl::to_info_json(info).find(R"("session_id":"quote\" backslash\\ line\n")"),
              std::string::npos);
}

TEST(info_json, reads_back_what_it_wrote) {
    // The text holds no `process_start`, so this also shows that the parser accepts a descriptor
    // without it.
    const auto info = murl::parse_info_json(murl::to_info_json(sample_info()));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->murl_id, "dup-bypass-test");
    EXPECT_EQ(info->pid, 4242u);
    EXPECT_EQ(info->state, "listener");
}

TEST(info_json, rejects_what_is_no_descriptor) {
    EXPECT_FALSE(murl::parse_info_json("NOT JSON"));
    EXPECT_FALSE(murl::parse_info_json("[]"));
    // Valid JSON is not enough: an object lacking members such as `started` and `mode` is refused,
    // and so is a pid of the wrong type or below zero.
    EXPECT_FALSE(murl::parse_info_json(R"({"murl_id":"a","pid":1})"));
    EXPECT_FALSE(murl::parse_info_json(
        R"({"murl_id":"a","started":"","mode":"listen","pid":"1","session_id":"","state":""})"));
    EXPECT_FALSE(murl::parse_info_json(
        R"({"murl_id":"a","started":"","mode":"listen","pid":-1,"session_id":"","state":""})"));
    // 4294967296 is 2^32, one more than 32 unsigned bits can hold. Narrowing it without a range
    // check would give pid 0 instead of a refusal.
    EXPECT_FALSE(murl::parse_info_json(
        R"({"murl_id":"a","started":"","mode":"listen","pid":4294967296,"session_id":"","state":""})"));
}

TEST(listener_info_for, describes_this_process_now) {
    const auto info = murl::listener_info_for("bob");
    EXPECT_EQ(info.murl_id, "bob");
    EXPECT_EQ(info.pid, platform::current_process_id());
    EXPECT_EQ(info.mode, "listen");
    EXPECT_EQ(info.state, "listener");
    // 20 is the length of a time like 2026-04-19T00:00:00Z: ten characters of date, the T at index
    // 10, and the Z last. The assertion must stop the test on a shorter string, because the index
    // and back() below rely on it.
    ASSERT_EQ(info.started.size(), 20u) << info.started;
    EXPECT_EQ(info.started[10], 'T');
    EXPECT_EQ(info.started.back(), 'Z');
}

TEST(registration_store, lists_no_ids_without_a_murlery) {
    const sandbox_home home = make_home();
    EXPECT_TRUE(registration_store(data_root(home.path())).agent_ids().empty());
    // Asking for the ids must not create the data root as a side effect.
    EXPECT_FALSE(std::filesystem::exists(data_root(home.path())));
}

TEST(registration_store, lists_registration_directories_in_byte_order) {
    const sandbox_home home = make_home();
    make_file(home.path() / ".trel/murlery/zed/inbox/.keep", "");
    make_file(home.path() / ".trel/murlery/Alpha/inbox/.keep", "");
    make_file(home.path() / ".trel/murlery/bob/inbox/.keep", "");
    make_file(home.path() / ".trel/murlery/a-file", "");
    make_file(home.path() / ".trel/murlery/.hidden/inbox/.keep", "");
    // The folders are made in another order than the expected one, so the result must be sorted.
    // In byte order a capital comes before the small letters, hence "Alpha" before "bob". The
    // plain file and the folder with a leading dot are left out.
    EXPECT_EQ(registration_store(data_root(home.path())).agent_ids(),
              (std::vector<std::string>{"Alpha", "bob", "zed"}));
}

struct descriptor_row {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing and get the home
    // as an argument.
    void (*prepare)(const std::filesystem::path& home);
    std::optional<std::uint32_t> pid;  // of the descriptor found; none: no descriptor
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages;
// otherwise it would dump the bytes of the struct.
void PrintTo(const descriptor_row& row, std::ostream* out) {
    *out << row.name;
}

class descriptor_of_a_registration : public testing::TestWithParam<descriptor_row> {};

TEST_P(descriptor_of_a_registration, is_what_its_info_json_holds) {
    const sandbox_home home = make_home();
    GetParam().prepare(home.path());
    const auto info = registration_store(data_root(home.path())).descriptor("bob");
    // Stops on a mismatch in either direction, so inside the branch below the expected pid is
    // known to be present and can be dereferenced.
    ASSERT_EQ(info.has_value(), GetParam().pid.has_value());
    if (info) {
        EXPECT_EQ(info->pid, *GetParam().pid);
        EXPECT_EQ(info->murl_id, "bob");
    }
}

INSTANTIATE_TEST_SUITE_P(
    registration_store, descriptor_of_a_registration,
    testing::Values(
        descriptor_row{"no_registration", [](const std::filesystem::path&) {}, std::nullopt},
        descriptor_row{"inbox_only",
                       [](const std::filesystem::path& home) {
                           // A message creates the registration's folder without any listener
                           // having written a descriptor there.
                           make_file(home / ".trel/murlery/bob/inbox/a.msg", "hi");
                       },
                       std::nullopt},
        descriptor_row{"malformed",
                       [](const std::filesystem::path& home) {
                           seed_listener(home, "bob", unused_pid);
                           // Overwrites only the descriptor of a complete registration, so the
                           // cut-off JSON alone accounts for the missing result.
                           write_file(data_root(home) / "murlery/bob/info.json", "{\"pid\":");
                       },
                       std::nullopt},
        descriptor_row{"with_ready",
                       [](const std::filesystem::path& home) { seed_listener(home, "bob", 4242); },
                       4242u},
        descriptor_row{"without_ready",
                       [](const std::filesystem::path& home) {
                           // The descriptor is still found although ready is gone and the process
                           // has ended: descriptor() reports what info.json holds, and
                           // running_listener() is what weighs the rest.
                           seed_listener(home, "bob", unused_pid);
                           std::filesystem::remove(data_root(home) / "murlery/bob/ready");
                       },
                       unused_pid}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(registration_store, a_registration_without_ready_is_no_running_listener) {
    const sandbox_home home = make_home();
    // A pid other than this process's keeps the own-process case, tested next, out of this one.
    seed_listener(home.path(), "bob", platform::current_process_id() + 1);
    std::filesystem::remove(registration_path(home.path(), "bob") / "ready");
    EXPECT_FALSE(registration_store(data_root(home.path())).running_listener("bob"));
}

// This process is certainly alive and ready is in place, so liveness cannot explain the result:
// the store has to compare the recorded pid with its own.
TEST(registration_store, a_registration_of_this_process_is_no_running_listener) {
    const sandbox_home home = make_home();
    seed_listener(home.path(), "bob", platform::current_process_id());
    EXPECT_FALSE(registration_store(data_root(home.path())).running_listener("bob"));
}

TEST(registration_store, a_registration_of_an_ended_process_is_no_running_listener) {
    const sandbox_home home = make_home();
    seed_listener(home.path(), "bob", unused_pid);
    EXPECT_FALSE(registration_store(data_root(home.path())).running_listener("bob"));
}

TEST(registration_store, a_malformed_descriptor_is_no_running_listener) {
    const sandbox_home home = make_home();
    seed_listener(home.path(), "bob", unused_pid);
    // Ready stays in place beside the broken descriptor; the lookup must answer with none instead
    // of failing on the parse.
    make_file(registration_path(home.path(), "bob") / "info.json", "{\"pid\":");
    EXPECT_FALSE(registration_store(data_root(home.path())).running_listener("bob"));
}

TEST(registration_store, claim_writes_the_descriptor_and_ready) {
    const sandbox_home home = make_home();
    const registration_store store(data_root(home.path()));
    const auto claim = store.claim("bob", sample_info(), false);
    // An empty `running_listener` is how claim reports that nobody else holds the id.
    EXPECT_FALSE(claim.running_listener);
    const auto dir = registration_path(home.path(), "bob");
    EXPECT_EQ(read_file(dir / "info.json"), murl::to_info_json(sample_info()));
    // Ready carries no content; its existence is the signal.
    EXPECT_EQ(std::filesystem::file_size(dir / "ready"), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "inbox"));
}

// Ready and info.json of the ended process are both still there, so claim has to look at the
// process and not just at the files. Reading the pid back proves that the old descriptor was
// replaced.
TEST(registration_store, claim_over_a_stale_registration_succeeds) {
    const sandbox_home home = make_home();
    seed_listener(home.path(), "bob", unused_pid);
    const registration_store store(data_root(home.path()));
    EXPECT_FALSE(store.claim("bob", murl::listener_info_for("bob"), false).running_listener);
    EXPECT_EQ(
        murl::parse_info_json(read_file(registration_path(home.path(), "bob") / "info.json"))->pid,
        platform::current_process_id());
}

TEST(registration_store, release_keeps_the_registration_but_stops_it_running) {
    const sandbox_home home = make_home();
    const registration_store store(data_root(home.path()));
    // The descriptor must carry this process's pid for release to act on it; the next test shows
    // that another process's registration is left alone.
    store.claim("bob", murl::listener_info_for("bob"), false);
    make_file(registration_path(home.path(), "bob") / "inbox" / "a.msg", "hi");
    store.release("bob");
    const auto dir = registration_path(home.path(), "bob");
    EXPECT_FALSE(std::filesystem::exists(dir / "ready"));
    const auto info = murl::parse_info_json(read_file(dir / "info.json"));
    ASSERT_TRUE(info.has_value());
    // Release rewrites the descriptor with a new state and keeps the pid, and the waiting message
    // survives for a later listener.
    EXPECT_EQ(info->state, "stopped");
    EXPECT_EQ(info->pid, platform::current_process_id());
    EXPECT_TRUE(std::filesystem::exists(dir / "inbox" / "a.msg"));
}

// The descriptor names another pid, as after a takeover. Releasing by id alone would delete the
// ready file of the new owner.
TEST(registration_store, release_leaves_a_registration_taken_over_by_another_process) {
    const sandbox_home home = make_home();
    seed_listener(home.path(), "bob", unused_pid);
    registration_store(data_root(home.path())).release("bob");
    EXPECT_TRUE(std::filesystem::exists(registration_path(home.path(), "bob") / "ready"));
    EXPECT_TRUE(std::filesystem::exists(registration_path(home.path(), "bob") / "info.json"));
}

struct temporary_file_row {
    const char* rule;
    // The file's path in bob's registration, given this process's id and
    // start time.
    std::string (*name)(std::uint32_t self, std::uint64_t start);
    bool directory;  // a directory under that name instead of a file
    bool removed;
};

void PrintTo(const temporary_file_row& row, std::ostream* out) {
    *out << row.rule;
}

class temporary_file_at_claim : public testing::TestWithParam<temporary_file_row> {};

// The writer of a temporary file is this test process (alive) or a process
// that is gone; claim removes the files of writers that are gone.
TEST_P(temporary_file_at_claim, is_removed_exactly_when_its_writer_has_ended) {
    const auto self = platform::current_process_id();
    const auto start = platform::process_start_time(self);
    // The rows build names from the exact start time, or from one unit more, so without it a
    // running writer could not be told from a reused pid.
    ASSERT_TRUE(start.has_value());
    const sandbox_home home = make_home();
    const auto path = registration_path(home.path(), "bob") / GetParam().name(self, *start);
    if (GetParam().directory) {
        // Creates bob's registration folder on the way, as it does not exist yet.
        std::filesystem::create_directories(path);
    } else {
        make_file(path, "half written");
    }
    registration_store(data_root(home.path())).claim("bob", sample_info(), true);
    EXPECT_EQ(std::filesystem::exists(path), !GetParam().removed) << path;
}

// Names end in the writer's pid, its start time and a random part, or in the pid alone in the
// earlier form. A start time of 0 means it was not known, so the pid alone decides: with 0, the
// ended writer's file goes and the running writer's stays. A name that fits neither form is kept.
INSTANTIATE_TEST_SUITE_P(
    registration_store, temporary_file_at_claim,
    testing::Values(
        temporary_file_row{"ended_writer",
                           [](std::uint32_t, std::uint64_t) {
                               return ".info.json." + std::to_string(unused_pid) +
                                      "-0-0123456789abcdef.tmp";
                           },
                           false, true},
        temporary_file_row{"ended_writer_in_the_inbox",
                           [](std::uint32_t, std::uint64_t start) {
                               // The message's own name holds dots, dashes and digits, so the
                               // writer has to be read from the end of the name. This row also
                               // shows that claim cleans the inbox, not only the registration
                               // folder.
                               return "inbox/.01776556800000000000-9-0.msg." +
                                      std::to_string(unused_pid) + "-" + std::to_string(start) +
                                      "-0123456789abcdef.tmp";
                           },
                           false, true},
        temporary_file_row{"writer_whose_pid_was_reused",
                           [](std::uint32_t self, std::uint64_t start) {
                               // The pid is alive but the start time differs: if this process
                               // started at 1000, the name says 1001, so its writer was an earlier
                               // process with the same pid.
                               return ".info.json." + std::to_string(self) + "-" +
                                      std::to_string(start + 1) + "-0123456789abcdef.tmp";
                           },
                           false, true},
        temporary_file_row{"running_writer",
                           [](std::uint32_t self, std::uint64_t start) {
                               // Both pid and start time match this process, so the file may still
                               // be being written and has to stay.
                               return "inbox/.a.msg." + std::to_string(self) + "-" +
                                      std::to_string(start) + "-0123456789abcdef.tmp";
                           },
                           false, false},
        temporary_file_row{"running_writer_without_a_start_time",
                           [](std::uint32_t self, std::uint64_t) {
                               return ".ready." + std::to_string(self) + "-0-0123456789abcdef.tmp";
                           },
                           false, false},
        temporary_file_row{"ended_writer_of_an_earlier_murl",
                           [](std::uint32_t, std::uint64_t) {
                               // With no start time in the name, only the pid can be checked; the
                               // next row has the same form with a live pid and is kept.
                               return ".info.json." + std::to_string(unused_pid) + ".tmp";
                           },
                           false, true},
        temporary_file_row{"running_writer_of_an_earlier_murl",
                           [](std::uint32_t self, std::uint64_t) {
                               return ".info.json." + std::to_string(self) + ".tmp";
                           },
                           false, false},
        temporary_file_row{"no_writer_in_the_name",
                           [](std::uint32_t, std::uint64_t) { return std::string(".notes.tmp"); },
                           false, false},
        temporary_file_row{"no_random_part",
                           [](std::uint32_t, std::uint64_t) {
                               // The pid has ended, yet the file stays: with nothing between the
                               // last dash and .tmp, the name does not fit the pattern.
                               return ".info.json." + std::to_string(unused_pid) + "-0-.tmp";
                           },
                           false, false},
        temporary_file_row{"directory_named_like_an_ended_writers_file",
                           [](std::uint32_t, std::uint64_t) {
                               // The same name as in the first row, but on a folder: claim removes
                               // files only.
                               return ".info.json." + std::to_string(unused_pid) +
                                      "-0-0123456789abcdef.tmp";
                           },
                           true, false}),
    [](const auto& row) { return std::string(row.param.rule); });

TEST(registration_store, writes_leave_no_temporary_file_behind) {
    const sandbox_home home = make_home();
    const registration_store store(data_root(home.path()));
    store.claim("bob", sample_info(), false);
    murl::inbox(store.registration_dir("bob")).deposit("hello");
    std::vector<std::string> hidden;
    // The walk is recursive because claim writes beside the inbox and deposit writes inside it.
    // The lock file is exempt, being hidden but not temporary.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(store.registration_dir("bob"))) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.') && name != ".lock") {
            hidden.push_back(name);
        }
    }
    // Comparing lists rather than a count makes a failure print the names left over.
    EXPECT_EQ(hidden, std::vector<std::string>{});
}

}  // namespace
