// The tables of hostile store entries: one bad entry, planted next to good
// ones, must never keep murl from the rest. store_entries_test.cpp holds the
// tests and the rows every system can make; store_entries_posix_test.cpp adds
// the kinds of file only POSIX has (FIFOs).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace store_entries {

// Makes the bad entry at `path`; returns why the row cannot run here (the
// system cannot make such an entry, or lets this user read what should be
// unreadable), or an empty text.
using plant_function = std::string (*)(const std::filesystem::path& path);

// An entry in bob's inbox, next to the good messages a.msg and z.msg.
struct inbox_entry_row {
    const char* rule;
    std::string name;  // the entry's file name in the inbox
    plant_function plant;
    bool named;  // whether poll names it as not delivered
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
};

inline void PrintTo(const broken_registration_row& row, std::ostream* out) {
    *out << row.rule;
}

class list_with_a_broken_registration : public testing::TestWithParam<broken_registration_row> {};

}  // namespace store_entries
