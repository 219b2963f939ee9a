// The tables of hostile store entries: one bad entry, planted next to good
// ones, must never keep murl from the rest. store_entries_test.cpp holds the
// tests and the rows every system can make; store_entries_posix_test.cpp adds
// what only POSIX has: FIFOs, and files that a mode of 000 keeps the CLI from
// reading.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "fixtures/cli_command.h"
#include "platform/process.h"

namespace store_entries {

// The bytes every planted file holds: they must never reach standard output.
inline constexpr std::string_view planted_text = "PLANTED-SECRET";

// Makes the bad entry at `path`; returns why the row cannot run here (the
// system cannot make such an entry, or lets the user who runs the CLI read
// what should be unreadable), or an empty text.
using plant_function = std::string (*)(const std::filesystem::path& path);

// Runs `command`, the CLI on the sandbox home `home` in which the row's entry
// is planted, to its end and returns its output. Throws fixture_error.
using run_function = handoff_integration::captured_output (*)(
    const handoff_integration::cli_command& command, const std::filesystem::path& home);

// The CLI run as this process's user: what every row does unless it says
// otherwise.
inline handoff_integration::captured_output run_as_this_user(
    const handoff_integration::cli_command& command, const std::filesystem::path& /*home*/) {
    return command.capture();
}

// An entry in bob's inbox, next to the good messages a.msg and z.msg.
struct inbox_entry_row {
    const char* rule;
    std::string name;  // the entry's file name in the inbox
    plant_function plant;
    bool named;  // whether poll names it as not delivered
    run_function run = run_as_this_user;
};

inline void PrintTo(const inbox_entry_row& row, std::ostream* out) {
    *out << row.rule;
}

class poll_with_a_bad_inbox_entry : public testing::TestWithParam<inbox_entry_row> {};

// A registration "bob" broken by `plant(<registration directory>)`, listed
// among the sound registrations alice and carol.
struct broken_registration_row {
    const char* rule;
    plant_function plant;
    run_function run = run_as_this_user;
};

inline void PrintTo(const broken_registration_row& row, std::ostream* out) {
    *out << row.rule;
}

class list_with_a_broken_registration : public testing::TestWithParam<broken_registration_row> {};

}  // namespace store_entries
