// A registration: its descriptor, the claim that keeps it to one listener,
// its release, and what a claim sweeps or replaces on its way.
#include "store/registration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "platform/current_process.h"
#include "platform/directory.h"
#include "platform/process_liveness.h"
#include "store/data_root.h"
#include "store/error.h"
#include "store/inbox.h"
#include "store/store_files.h"
#include "store_sandbox.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;

using store::listener_info;
using store_sandbox::make_store_home;
using store_sandbox::registration_of;
using store_sandbox::sample_info;

struct descriptor_row {
    const char* name;
    // A plain function pointer, so the rows can use only lambdas that capture nothing. The home
    // comes in as the argument.
    void (*prepare)(const std::filesystem::path& home);
    std::optional<std::uint32_t> pid;  // of the descriptor found; none: no descriptor
};

// GoogleTest finds this by the row's type and prints the name in its messages, instead of the
// bytes of the struct.
void PrintTo(const descriptor_row& row, std::ostream* out) {
    *out << row.name;
}

// The descriptor of `id` as murl list reads it: nothing is made.
std::optional<listener_info> descriptor_of(const std::filesystem::path& home,
                                           const std::string& id) {
    const auto root = store::data_root::open(data_root(home), store::data_root::create::no);
    // A missing root, a missing registration and an unreadable descriptor all end in the same
    // nullopt, so a row without a pid does not tell which of them it met.
    const auto registration = root ? root->open_registration(id) : std::nullopt;
    return registration ? registration->descriptor() : std::nullopt;
}

class descriptor_of_a_registration : public testing::TestWithParam<descriptor_row> {};

TEST_P(descriptor_of_a_registration, is_what_its_info_json_holds) {
    const temporary_directory home = make_store_home();
    GetParam().prepare(home.path());
    const auto info = descriptor_of(home.path(), "bob");
    // Stops the test when only one side has a value. Past this line, `info` being set means that
    // the row's pid is set too, so both can be dereferenced.
    ASSERT_EQ(info.has_value(), GetParam().pid.has_value());
    if (info) {
        EXPECT_EQ(info->pid, *GetParam().pid);
        EXPECT_EQ(info->murl_id, "bob");
    }
}

INSTANTIATE_TEST_SUITE_P(
    registration, descriptor_of_a_registration,
    testing::Values(
        descriptor_row{"no_registration", [](const std::filesystem::path&) {}, std::nullopt},
        descriptor_row{"inbox_only",
                       [](const std::filesystem::path& home) {
                           make_file(home / ".trel/murlery/bob/inbox/a.msg", "hi");
                       },
                       std::nullopt},
        descriptor_row{"malformed",
                       [](const std::filesystem::path& home) {
                           // The whole registration is seeded first and then only info.json is cut
                           // short, so the broken JSON is what makes this row differ from a
                           // listener's registration.
                           seed_listener(home, "bob", unused_pid);
                           write_file(data_root(home) / "murlery/bob/info.json", "{\"pid\":");
                       },
                       std::nullopt},
        descriptor_row{"with_ready",
                       [](const std::filesystem::path& home) { seed_listener(home, "bob", 4242); },
                       4242u},
        descriptor_row{"without_ready",
                       [](const std::filesystem::path& home) {
                           // Without ready the descriptor is still found: reading it does not
                           // depend on that file. Whether a listener runs does, as the next test
                           // shows.
                           seed_listener(home, "bob", unused_pid);
                           std::filesystem::remove(data_root(home) / "murlery/bob/ready");
                       },
                       unused_pid}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(registration, a_registration_without_ready_is_no_running_listener) {
    const temporary_directory home = make_store_home();
    // The pid is not this process's own, so the rule of the next test, which discounts this very
    // process, cannot be what makes the result empty here.
    seed_listener(home.path(), "bob", platform::current_process_id() + 1);
    std::filesystem::remove(registration_path(home.path(), "bob") / "ready");
    EXPECT_FALSE(registration_of(home.path(), "bob").running_listener());
}

TEST(registration, a_registration_of_this_process_is_no_running_listener) {
    const temporary_directory home = make_store_home();
    // This process is certainly alive, so liveness cannot explain the empty result: a registration
    // that names the caller does not count as another listener.
    seed_listener(home.path(), "bob", platform::current_process_id());
    EXPECT_FALSE(registration_of(home.path(), "bob").running_listener());
}

TEST(registration, a_registration_of_an_ended_process_is_no_running_listener) {
    const temporary_directory home = make_store_home();
    seed_listener(home.path(), "bob", unused_pid);
    EXPECT_FALSE(registration_of(home.path(), "bob").running_listener());
}

TEST(registration, a_malformed_descriptor_is_no_running_listener) {
    const temporary_directory home = make_store_home();
    seed_listener(home.path(), "bob", unused_pid);
    // Overwrites the seeded descriptor with JSON that ends after the key. No pid can be read from
    // it, and the answer must be "none" and not an error.
    make_file(registration_path(home.path(), "bob") / "info.json", "{\"pid\":");
    EXPECT_FALSE(registration_of(home.path(), "bob").running_listener());
}

TEST(registration, claim_writes_the_descriptor_and_ready) {
    const temporary_directory home = make_store_home();
    // Nothing was registered before, so the claim has no listener to report and no folder in its
    // way to replace.
    const auto claim = registration_of(home.path(), "bob").claim(sample_info(), false);
    EXPECT_FALSE(claim.running_listener);
    EXPECT_TRUE(claim.replaced.empty());
    const auto dir = registration_path(home.path(), "bob");
    EXPECT_EQ(read_file(dir / "info.json"), store::to_info_json(sample_info()));
    // ready counts by being there and holds nothing. file_size throws for a missing file, so this
    // line also proves that ready was made.
    EXPECT_EQ(std::filesystem::file_size(dir / "ready"), 0u);
}

TEST(registration, claim_over_a_stale_registration_succeeds) {
    const temporary_directory home = make_store_home();
    seed_listener(home.path(), "bob", unused_pid);
    // The seeded descriptor names a process that is gone, so the claim goes through without the
    // bypass. The pid read back below is this process's, which shows that the old descriptor was
    // overwritten and not merely tolerated.
    EXPECT_FALSE(registration_of(home.path(), "bob")
                     .claim(store::listener_info_for("bob", "test"), false)
                     .running_listener);
    EXPECT_EQ(
        store::parse_info_json(read_file(registration_path(home.path(), "bob") / "info.json"))->pid,
        platform::current_process_id());
}

TEST(registration, release_keeps_the_registration_but_stops_it_running) {
    const temporary_directory home = make_store_home();
    const store::registration registration = registration_of(home.path(), "bob");
    // The result is dropped at the end of this statement, and the listener lock in it with it.
    // release() works all the same, as it is this process that the descriptor names and nobody
    // else holds the lock.
    registration.claim(store::listener_info_for("bob", "test"), false);
    // A message still waiting when the listener stops. It must outlive release(), so that a later
    // listener can find it.
    make_file(registration_path(home.path(), "bob") / "inbox" / "a.msg", "hi");
    registration.release();
    const auto dir = registration_path(home.path(), "bob");
    EXPECT_FALSE(std::filesystem::exists(dir / "ready"));
    const auto info = store::parse_info_json(read_file(dir / "info.json"));
    ASSERT_TRUE(info.has_value());
    // release() rewrites the descriptor instead of deleting it: the state goes from "listener" to
    // "stopped", while the pid still tells who listened last.
    EXPECT_EQ(info->state, "stopped");
    EXPECT_EQ(info->pid, platform::current_process_id());
    EXPECT_TRUE(std::filesystem::exists(dir / "inbox" / "a.msg"));
}

TEST(registration, release_leaves_a_registration_taken_over_by_another_process) {
    const temporary_directory home = make_store_home();
    seed_listener(home.path(), "bob", unused_pid);
    // The descriptor names another pid, so release() must touch neither file. Otherwise a listener
    // that ends late would take ready away from the one that replaced it.
    registration_of(home.path(), "bob").release();
    EXPECT_TRUE(std::filesystem::exists(registration_path(home.path(), "bob") / "ready"));
    EXPECT_TRUE(std::filesystem::exists(registration_path(home.path(), "bob") / "info.json"));
}

// The listener lock of bob's registration, taken as another listener would
// hold it (another handle: to the lock, another holder).
platform::file_lock hold_listener_lock(const std::filesystem::path& home) {
    std::error_code error;
    const auto folder = platform::directory::open(registration_path(home, "bob"), error);
    // A wait of zero: the lock has to be free at this moment. A test that calls this must first
    // have let go of the lock of its own claim.
    auto held = folder->lock("listener.lock", std::chrono::milliseconds(0), error);
    EXPECT_TRUE(held.has_value()) << error.message();
    // The lock is moved out of the optional, so the caller owns it. It is held for as long as the
    // returned object lives, and the caller has to keep it in a variable.
    return std::move(*held);
}

TEST(registration, a_claim_holds_the_listener_lock_and_is_alive_exactly_as_long) {
    const temporary_directory home = make_store_home();
    const store::registration registration = registration_of(home.path(), "bob");
    // Not const, because the test lets go of the lock by hand further down while the rest of the
    // result stays.
    auto claim = registration.claim(store::listener_info_for("bob", "test"), false);
    ASSERT_FALSE(claim.running_listener);
    ASSERT_TRUE(claim.listener_lock.has_value());
    const auto info = registration.descriptor();
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(registration.is_alive(*info));
    // Only the lock changes here. The process still runs and `info` still holds the same pid, so
    // the switch from alive to not alive comes from the lock and not from the pid.
    claim.listener_lock.reset();
    EXPECT_FALSE(registration.is_alive(*info));
}

TEST(registration, a_claim_is_refused_while_another_holds_the_listener_lock_bypass_or_not) {
    const temporary_directory home = make_store_home();
    const store::registration registration = registration_of(home.path(), "bob");
    auto holder = store::listener_info_for("bob", "test");
    holder.pid = unused_pid;  // a pid that tells nothing here
    // The claim's result ends with this statement and frees its lock, which hold_listener_lock
    // then takes. What stays on disk is the descriptor with unused_pid, which the refusals below
    // report.
    ASSERT_FALSE(registration.claim(holder, false).running_listener);
    const auto held = hold_listener_lock(home.path());
    // Kept to compare byte for byte: a refused claim must leave the holder's descriptor as it was.
    const std::string before = read_file(registration.path() / "info.json");
    // The bypass must make no difference here: it does not get a claim past a held lock.
    for (const bool bypass : {false, true}) {
        SCOPED_TRACE(bypass ? "bypass" : "no bypass");
        const auto claim = registration.claim(store::listener_info_for("bob", "test"), bypass);
        // The pid is the one in the descriptor, although no such process runs here. The held lock
        // alone decides that there is a listener, and the descriptor only supplies its number.
        EXPECT_EQ(claim.running_listener, unused_pid);
        EXPECT_FALSE(claim.listener_lock.has_value());
        EXPECT_EQ(read_file(registration.path() / "info.json"), before);
    }
}

TEST(registration, release_leaves_a_registration_whose_listener_lock_another_holds) {
    const temporary_directory home = make_store_home();
    const store::registration registration = registration_of(home.path(), "bob");
    auto claim = registration.claim(store::listener_info_for("bob", "test"), false);
    // Lets go of this claim's own lock, so that the other handle can take it. The descriptor still
    // names this process.
    claim.listener_lock.reset();
    {
        const auto held = hold_listener_lock(home.path());
        // The descriptor has this process's pid, so a check of the pid alone would let release()
        // go on. The lock held through the other handle is what stops it, and both ready and the
        // state stay.
        registration.release();
        EXPECT_TRUE(std::filesystem::exists(registration.path() / "ready"));
        EXPECT_EQ(registration.descriptor()->state, "listener");
    }
    // The same call on the same registration now succeeds. The only change is that the other lock
    // was freed at the end of the block, which ties the refusal above to the lock.
    registration.release();
    EXPECT_FALSE(std::filesystem::exists(registration.path() / "ready"));
    EXPECT_EQ(registration.descriptor()->state, "stopped");
}

struct temporary_file_row {
    const char* rule;
    // The file's path in bob's registration, given this process's id and
    // start time.
    std::string (*name)(std::uint32_t self, std::uint64_t start);
    bool old;        // last changed longer ago than store::stale_temporary_age
    bool directory;  // a directory under that name instead of a file
    // What the claim must have done with the entry. The test checks that it exists exactly when
    // this is false.
    bool removed;
};

void PrintTo(const temporary_file_row& row, std::ostream* out) {
    *out << row.rule;
}

class temporary_file_at_claim : public testing::TestWithParam<temporary_file_row> {};

// The writer named in a temporary file is this test process (alive) or a
// process that is gone here (or runs in another pid namespace); claim removes
// the files that are stale by their age, whoever is named.
TEST_P(temporary_file_at_claim, is_removed_exactly_when_it_is_stale) {
    const auto self = platform::current_process_id();
    // The rows that name a running writer put this start time beside the pid, so the name fits
    // this process exactly and not just a process with the same pid.
    const auto start = platform::process_start_time(self);
    ASSERT_TRUE(start.has_value());
    const temporary_directory home = make_store_home();
    const auto path = registration_path(home.path(), "bob") / GetParam().name(self, *start);
    if (GetParam().directory) {
        std::filesystem::create_directories(path);
    } else {
        make_file(path, "half written");
    }
    if (GetParam().old) {
        std::error_code refused;
        std::filesystem::last_write_time(path,
                                         std::filesystem::file_time_type::clock::now() -
                                             store::stale_temporary_age - std::chrono::minutes(1),
                                         refused);
        // A folder whose time cannot be set would stay young, and the claim would leave it for
        // that reason alone. The row would pass without testing anything, so it is skipped. For a
        // file the same refusal is a failure.
        if (refused && GetParam().directory) {
            GTEST_SKIP() << "this C++ library cannot set the time of a folder here: "
                         << refused.message();
        }
        ASSERT_FALSE(refused) << refused.message();
    }
    registration_of(home.path(), "bob").claim(sample_info(), true);
    EXPECT_EQ(std::filesystem::exists(path), !GetParam().removed) << path;
}

// Most names come twice, once old and once young, with opposite results: this shows that age
// decides. The last three rows are old and still kept, because of their name or because they are a
// folder.
INSTANTIATE_TEST_SUITE_P(
    registration, temporary_file_at_claim,
    testing::Values(
        temporary_file_row{"old_file_of_an_ended_writer",
                           [](std::uint32_t, std::uint64_t) {
                               // The parts after the target's name are the writer's pid, its start
                               // time, here 0, and a random part, joined by dashes and closed by
                               // ".tmp".
                               return ".info.json." + std::to_string(unused_pid) +
                                      "-0-0123456789abcdef.tmp";
                           },
                           true, false, true},
        temporary_file_row{"young_file_of_a_writer_unknown_here",
                           [](std::uint32_t, std::uint64_t) {
                               return ".info.json." + std::to_string(unused_pid) +
                                      "-0-0123456789abcdef.tmp";
                           },
                           false, false, false},
        temporary_file_row{"old_file_in_the_inbox",
                           [](std::uint32_t, std::uint64_t start) {
                               // The same form inside the inbox: the sweep of a claim reaches into
                               // that folder as well as the registration's own.
                               return "inbox/.01776556800000000000-9-0.msg." +
                                      std::to_string(unused_pid) + "-" + std::to_string(start) +
                                      "-0123456789abcdef.tmp";
                           },
                           true, false, true},
        temporary_file_row{"young_file_in_the_inbox",
                           [](std::uint32_t, std::uint64_t start) {
                               return "inbox/.01776556800000000000-9-0.msg." +
                                      std::to_string(unused_pid) + "-" + std::to_string(start) +
                                      "-0123456789abcdef.tmp";
                           },
                           false, false, false},
        temporary_file_row{"old_file_naming_a_running_writer",
                           [](std::uint32_t self, std::uint64_t start) {
                               // The pid and start time are those of this test, so the writer
                               // named is truly alive. The file goes all the same, as a live
                               // writer does not protect a stale file.
                               return "inbox/.a.msg." + std::to_string(self) + "-" +
                                      std::to_string(start) + "-0123456789abcdef.tmp";
                           },
                           true, false, true},
        temporary_file_row{"young_file_naming_a_running_writer",
                           [](std::uint32_t self, std::uint64_t start) {
                               return "inbox/.a.msg." + std::to_string(self) + "-" +
                                      std::to_string(start) + "-0123456789abcdef.tmp";
                           },
                           false, false, false},
        temporary_file_row{"old_file_of_an_earlier_murl",
                           [](std::uint32_t, std::uint64_t) {
                               // The shorter form, with a pid but no start time or random part, is
                               // swept by the same rule of age.
                               return ".info.json." + std::to_string(unused_pid) + ".tmp";
                           },
                           true, false, true},
        temporary_file_row{"young_file_of_an_earlier_murl",
                           [](std::uint32_t, std::uint64_t) {
                               return ".info.json." + std::to_string(unused_pid) + ".tmp";
                           },
                           false, false, false},
        temporary_file_row{"old_file_with_no_writer_in_the_name",
                           [](std::uint32_t, std::uint64_t) { return std::string(".notes.tmp"); },
                           true, false, false},
        temporary_file_row{"old_file_with_no_random_part",
                           [](std::uint32_t, std::uint64_t) {
                               // The random part between the last dash and ".tmp" is empty, so the
                               // name does not fit the form. A file that merely looks similar is
                               // left alone, however old.
                               return ".info.json." + std::to_string(unused_pid) + "-0-.tmp";
                           },
                           true, false, false},
        temporary_file_row{"old_directory_named_like_a_temporary_file",
                           [](std::uint32_t, std::uint64_t) {
                               // Name and age both fit, as in the first row, but the entry is a
                               // directory, and the sweep takes files only.
                               return ".info.json." + std::to_string(unused_pid) +
                                      "-0-0123456789abcdef.tmp";
                           },
                           true, true, false}),
    [](const auto& row) { return std::string(row.param.rule); });

// Goes through the writes of a listener's life: the claim writes info.json and ready, the deposit
// a message, and the release info.json again. None of their half-written files may remain.
TEST(registration, writes_leave_no_temporary_file_behind) {
    const temporary_directory home = make_store_home();
    const store::registration registration = registration_of(home.path(), "bob");
    registration.claim(store::listener_info_for("bob", "test"), false);
    registration.make_inbox().deposit("hello");
    registration.release();
    std::vector<std::string> hidden;
    // Recursive, so that the inbox, where the deposit wrote, is searched too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(registration.path())) {
        const std::string name = entry.path().filename().string();
        // .lock is the one hidden file that is meant to stay, so it is left out.
        if (name.starts_with('.') && name != ".lock") {
            hidden.push_back(name);
        }
    }
    // Comparing with an empty list, instead of asking for emptiness, makes a failure print the
    // names that were left.
    EXPECT_EQ(hidden, std::vector<std::string>{});
}

// Whatever a descriptor's texts hold, what claim writes is read back: each
// text cut at its cap, at a character boundary, and the line within
// max_info_bytes, which descriptor() refuses to go beyond. JSON writes a
// control character as six bytes ("\u0001"), so texts of nothing else, at
// their caps, are the longest line there can be.
struct capped_descriptor_row {
    const char* rule;
    std::string session_id;
    std::string other;  // murl_id, started, mode and state
    // What descriptor() must give back for session_id. It equals the text written when that fits
    // its cap and is a shortened copy otherwise.
    std::string session_id_read;
    std::string other_read;
};

void PrintTo(const capped_descriptor_row& row, std::ostream* out) {
    *out << row.rule;
}

class capped_descriptor : public testing::TestWithParam<capped_descriptor_row> {};

TEST_P(capped_descriptor, is_written_whole_and_read_back_within_the_limit) {
    const auto& row = GetParam();
    // The four short texts share one value, so a single row tests the cap on each of them at once.
    const listener_info info{
        .murl_id = row.other,
        .started = row.other,
        .mode = row.other,
        .pid = 4242,
        .session_id = row.session_id,
        .state = row.other,
        .process_start = std::uint64_t{123},
    };
    // Checks the line as it is composed, before anything is written. The check of the file's size
    // below covers what the claim really put on disk.
    EXPECT_LE(store::to_info_json(info).size(), store::max_info_bytes);

    const temporary_directory home = make_store_home();
    const store::registration registration = registration_of(home.path(), "bob");
    ASSERT_FALSE(registration.claim(info, true).running_listener);
    EXPECT_LE(std::filesystem::file_size(registration.path() / "info.json"), store::max_info_bytes);
    const auto read = registration.descriptor();
    // Were the line longer than the limit, descriptor() would refuse it and this would fail, even
    // though the claim itself had succeeded.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->session_id, row.session_id_read);
    for (const std::string* text : {&read->murl_id, &read->started, &read->mode, &read->state}) {
        EXPECT_EQ(*text, row.other_read);
    }
    // The numbers follow the same path as the texts and must come through unchanged, however much
    // text was cut around them.
    EXPECT_EQ(read->pid, 4242u);
    EXPECT_EQ(read->process_start, 123u);
}

// The caps come from the store, so the rows below keep testing the exact edge when a cap changes.
// They count bytes and not characters.
constexpr std::size_t session_cap = store::max_session_id_bytes;
constexpr std::size_t member_cap = store::max_info_member_bytes;
const std::string euro = "\xE2\x82\xAC";          // three bytes
const std::string grinning = "\xF0\x9F\x98\x80";  // four bytes

// The edge rows place a character around the cap. With cap - 1 bytes of x, a two-byte character
// ends at cap + 1, so it is dropped whole and cap - 1 bytes remain. With cap - 2, a four-byte one
// ends at cap + 2 and cap - 2 remain. With cap - 4 it ends exactly at the cap and stays, and only
// the y after it goes.
INSTANTIATE_TEST_SUITE_P(
    registration, capped_descriptor,
    testing::Values(
        capped_descriptor_row{"session_id_of_70000_bytes", std::string(70'000, 'x'), "a",
                              std::string(session_cap, 'x'), "a"},
        capped_descriptor_row{"control_characters_at_every_cap", std::string(session_cap, '\x01'),
                              std::string(member_cap, '\x01'), std::string(session_cap, '\x01'),
                              std::string(member_cap, '\x01')},
        capped_descriptor_row{"control_characters_beyond_every_cap", std::string(70'000, '\x01'),
                              std::string(70'000, '\x01'), std::string(session_cap, '\x01'),
                              std::string(member_cap, '\x01')},
        capped_descriptor_row{"two_byte_character_across_the_session_id_cap",
                              std::string(session_cap - 1, 'x') + "\xC3\xA9yy", "a",
                              std::string(session_cap - 1, 'x'), "a"},
        capped_descriptor_row{"four_byte_character_across_the_session_id_cap",
                              std::string(session_cap - 2, 'x') + grinning, "a",
                              std::string(session_cap - 2, 'x'), "a"},
        capped_descriptor_row{"four_byte_character_ending_at_the_session_id_cap",
                              std::string(session_cap - 4, 'x') + grinning + "y", "a",
                              std::string(session_cap - 4, 'x') + grinning, "a"},
        capped_descriptor_row{"three_byte_character_across_the_member_cap", "s",
                              std::string(member_cap - 1, 'x') + euro, "s",
                              std::string(member_cap - 1, 'x')}),
    [](const auto& row) { return std::string(row.param.rule); });

// A folder where claim writes info.json or ready, or takes listener.lock, is
// in the way: an empty one is removed, one holding anything is moved aside
// under a hidden name, kept whole; either way it is named in the result and
// the claim goes on.
struct folder_in_the_way_row {
    const char* rule;
    const char* name;  // info.json, ready or listener.lock
    // Decides the folder's fate: false means that it is removed, true that it is moved aside and
    // its new path reported.
    bool holds_a_file;
};

void PrintTo(const folder_in_the_way_row& row, std::ostream* out) {
    *out << row.rule;
}

class folder_in_the_way_of_a_claim : public testing::TestWithParam<folder_in_the_way_row> {};

TEST_P(folder_in_the_way_of_a_claim, is_replaced_and_what_it_holds_is_kept) {
    const auto& row = GetParam();
    const temporary_directory home = make_store_home();
    const store::registration registration = registration_of(home.path(), "bob");
    const auto folder = registration.path() / row.name;
    // Made before the claim, at the very path where the claim needs a file of that name.
    make_directories(folder);
    if (row.holds_a_file) {
        make_file(folder / "keep.txt", "kept");
    }

    const auto claim = registration.claim(sample_info(), false);
    EXPECT_FALSE(claim.running_listener);
    // Exactly one entry: the claim reports the folder that was in the way and nothing about the
    // other names, which were free.
    ASSERT_EQ(claim.replaced.size(), 1u);
    EXPECT_EQ(claim.replaced[0].entry, folder);
    EXPECT_EQ(claim.replaced[0].kind, platform::entry_kind::directory);
    // An empty folder is gone and has no new place, so moved_to is set only for one that held a
    // file. The test stops on a mismatch because moved_to is dereferenced below.
    ASSERT_EQ(claim.replaced[0].moved_to.has_value(), row.holds_a_file);

    const auto read = registration.descriptor();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->pid, sample_info().pid);
    EXPECT_TRUE(std::filesystem::is_regular_file(registration.path() / "ready"));
    // The path that was a folder is now a file, so the claim finished its work there and did not
    // merely clear the way. In the rows for listener.lock this is the only check that the lock
    // file took its place.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder));
    if (row.holds_a_file) {
        const auto aside = *claim.replaced[0].moved_to;
        // The folder stays within the registration, where its owner can find it, and the leading
        // dot marks it as hidden.
        EXPECT_EQ(aside.parent_path(), registration.path());
        EXPECT_TRUE(aside.filename().string().starts_with('.')) << aside;
        // A later claim sweeps temporary files; the folder aside is none.
        registration.claim(sample_info(), true);
        EXPECT_EQ(read_file(aside / "keep.txt"), "kept");
    }
}

// Three names, each once empty and once holding a file, so both ways of clearing are tried at each
// place.
INSTANTIATE_TEST_SUITE_P(
    registration, folder_in_the_way_of_a_claim,
    testing::Values(folder_in_the_way_row{"empty_info_json", "info.json", false},
                    folder_in_the_way_row{"info_json_holding_a_file", "info.json", true},
                    folder_in_the_way_row{"empty_ready", "ready", false},
                    folder_in_the_way_row{"ready_holding_a_file", "ready", true},
                    folder_in_the_way_row{"empty_listener_lock", "listener.lock", false},
                    folder_in_the_way_row{"listener_lock_holding_a_file", "listener.lock", true}),
    [](const auto& row) { return std::string(row.param.rule); });

}  // namespace
