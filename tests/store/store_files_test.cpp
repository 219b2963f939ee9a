/*
 * Checks how the store tells its temporary files from other entries, how it replaces a file, and
 * how it sweeps old leftovers. Two tables drive parameterized tests: a row holds a function that
 * builds a file name from two process ids, and the test body calls it, since one of the ids is
 * known at run time only. The name check works on strings alone, while the write and sweep tests
 * act on a fresh directory and then look at what is left on disk. Age is simulated by handing the
 * sweep a shifted clock, so no test waits or alters a file's timestamp.
 */
#include "store/store_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "fixtures/files.h"
#include "fixtures/temporary_directory.h"
#include "platform/current_process.h"
#include "store/error.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;

struct temporary_name_row {
    // Also becomes the suffix of the test's name, so it has to be unique within the table and hold
    // only characters that GoogleTest accepts there.
    const char* rule;
    // The name, given the id of a process that runs (this one) and of one
    // that does not: which one plays no part.
    std::string (*name)(const std::string& running, const std::string& ended);
    bool temporary;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row type's namespace;
// without it a failure would show the row as raw bytes.
void PrintTo(const temporary_name_row& row, std::ostream* out) {
    *out << row.rule;
}

class temporary_name : public testing::TestWithParam<temporary_name_row> {};

TEST_P(temporary_name, is_one_only_when_hidden_and_as_write_atomically_makes_them) {
    const std::string name =
        GetParam().name(std::to_string(platform::current_process_id()), std::to_string(unused_pid));
    // The name is added to the message because it contains a process id that differs from run to
    // run.
    EXPECT_EQ(store::is_temporary_name(name), GetParam().temporary) << name;
}

INSTANTIATE_TEST_SUITE_P(
    store, temporary_name,
    testing::Values(temporary_name_row{"of_an_ended_writer",
                                       [](const std::string&, const std::string& ended) {
                                           // The full form: a dot, the target's name, a dot, the
                                           // pid, a number, sixteen hex digits and the suffix.
                                           // With pid 4242 this gives
                                           // ".notes.4242-0-0123456789abcdef.tmp".
                                           return ".notes." + ended + "-0-0123456789abcdef.tmp";
                                       },
                                       true},
                    temporary_name_row{"of_a_running_writer",
                                       [](const std::string& running, const std::string&) {
                                           // The number after the pid may have more than one
                                           // digit.
                                           return ".notes." + running + "-77-0123456789abcdef.tmp";
                                       },
                                       true},
                    temporary_name_row{"of_an_earlier_murl",
                                       [](const std::string&, const std::string& ended) {
                                           // A shorter form, with the pid alone before the suffix,
                                           // counts as temporary too.
                                           return ".notes." + ended + ".tmp";
                                       },
                                       true},
                    temporary_name_row{"visible",
                                       [](const std::string&, const std::string& ended) {
                                           // Differs from the first row only in the missing
                                           // leading dot, which is enough to reject it.
                                           return "notes." + ended + "-0-0123456789abcdef.tmp";
                                       },
                                       false},
                    temporary_name_row{"visible_of_an_earlier_murl",
                                       [](const std::string&, const std::string& ended) {
                                           return "notes." + ended + ".tmp";
                                       },
                                       false},
                    temporary_name_row{
                        "visible_pid_alone",
                        [](const std::string&, const std::string& ended) { return ended + ".tmp"; },
                        false},
                    temporary_name_row{"hidden_pid_alone",
                                       [](const std::string&, const std::string& ended) {
                                           // Hidden and ending like the short form, but with no
                                           // target name before the pid: ".4242.tmp" is rejected
                                           // where ".notes.4242.tmp" is accepted.
                                           return "." + ended + ".tmp";
                                       },
                                       false},
                    temporary_name_row{"no_random_part",
                                       [](const std::string&, const std::string& ended) {
                                           return ".notes." + ended + "-0-.tmp";
                                       },
                                       false},
                    temporary_name_row{"random_part_not_hex",
                                       [](const std::string&, const std::string& ended) {
                                           // Only the last of the sixteen characters is not a hex
                                           // digit, so a check that stops early would accept this
                                           // name.
                                           return ".notes." + ended + "-0-0123456789abcdeg.tmp";
                                       },
                                       false}),
    [](const auto& row) { return std::string(row.param.rule); });

// Turns a failed open into an exception carrying the path, so a test stops there instead of going
// on without a folder.
platform::directory open_directory(const std::filesystem::path& path) {
    std::error_code error;
    auto folder = platform::directory::open(path, error);
    if (!folder) {
        throw std::system_error(error, path.string());
    }
    // Dereferencing gives an lvalue, which a plain return would try to copy; the move hands the
    // opened directory to the caller.
    return std::move(*folder);
}

// Collects whatever starts with a dot, without asking the store's own name check, so a leftover
// with an unexpected name still shows up. The order is unspecified, which does not matter to
// callers that compare with an empty list.
std::vector<std::string> hidden_names_in(const std::filesystem::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (const std::string name = entry.path().filename().string(); name.starts_with('.')) {
            hidden.push_back(name);
        }
    }
    return hidden;
}

TEST(write_atomically, replaces_a_file_and_leaves_no_temporary_file) {
    const temporary_directory dir = make_temporary_directory();
    // The old text is longer on purpose: overwriting it in place without truncating would leave
    // "new and longer".
    make_file(dir.path() / "info.json", "old and longer");
    const platform::directory folder = open_directory(dir.path());
    store::write_atomically(folder, "info.json", "new", platform::flush::yes);
    EXPECT_EQ(read_file(dir.path() / "info.json"), "new");
    EXPECT_EQ(hidden_names_in(dir.path()), std::vector<std::string>{});
}

TEST(write_atomically, over_a_folder_fails_naming_it_and_leaves_no_temporary_file) {
    const temporary_directory dir = make_temporary_directory();
    // Makes the target a folder with a file in it, which a file cannot replace; the inner file
    // later shows that the folder was left alone.
    make_file(dir.path() / "info.json" / "inner", "kept");
    const platform::directory folder = open_directory(dir.path());
    try {
        store::write_atomically(folder, "info.json", "new");
        // Reached if the write reports success. FAIL returns from the test, so the checks below
        // are then skipped.
        FAIL() << "no error";
    } catch (const store::error& error) {
        EXPECT_EQ(error.entry(), dir.path() / "info.json");
        // A nonzero code converts to true, so the error must carry an underlying cause besides the
        // path.
        EXPECT_TRUE(error.code()) << error.reason();
    }
    EXPECT_EQ(read_file(dir.path() / "info.json" / "inner"), "kept");
    EXPECT_EQ(hidden_names_in(dir.path()), std::vector<std::string>{});
}

struct sweep_row {
    const char* rule;
    std::string (*name)(const std::string& running, const std::string& ended);
    // How long after the entry was last changed the sweep comes; negative:
    // before (the clock was set back).
    std::chrono::minutes age;
    bool directory;  // a directory under that name instead of a file
    bool removed;
};

void PrintTo(const sweep_row& row, std::ostream* out) {
    *out << row.rule;
}

class stale_temporary_file : public testing::TestWithParam<sweep_row> {};

// Staleness is the file's age alone: the writer named in it may run in
// another pid namespace, where its pid means nothing here.
TEST_P(stale_temporary_file, is_removed_exactly_when_older_than_the_bound) {
    const auto& row = GetParam();
    const temporary_directory dir = make_temporary_directory();
    const auto path = dir.path() / row.name(std::to_string(platform::current_process_id()),
                                            std::to_string(unused_pid));
    if (row.directory) {
        make_directories(path);
    } else {
        make_file(path, "half written");
    }
    // The entry was made a moment ago, so shifting the clock by the row's age makes it look that
    // old, plus the short time since its creation.
    store::remove_stale_temporary_files(open_directory(dir.path()),
                                        std::chrono::system_clock::now() + row.age);
    // The path exists whether it is a file or a folder, so one check serves both kinds of row.
    EXPECT_EQ(std::filesystem::exists(path), !row.removed) << path;
}

// One minute past the bound. The sum must convert to whole minutes without loss to fit the row's
// age, so a bound given in seconds would not compile.
constexpr auto beyond_the_bound = store::stale_temporary_age + std::chrono::minutes(1);

INSTANTIATE_TEST_SUITE_P(
    store, stale_temporary_file,
    testing::Values(sweep_row{"old_file_of_an_ended_writer",
                              [](const std::string&, const std::string& ended) {
                                  return ".info.json." + ended + "-0-0123456789abcdef.tmp";
                              },
                              beyond_the_bound, false, true},
                    sweep_row{"young_file_of_a_writer_whose_pid_names_no_process_here",
                              [](const std::string&, const std::string& ended) {
                                  // Swept with the clock at its creation time, it stays although
                                  // its pid is not running; judging by pid would delete it. The
                                  // target's name may itself contain a dot.
                                  return ".a.msg." + ended + "-0-0123456789abcdef.tmp";
                              },
                              std::chrono::minutes(0), false, false},
                    sweep_row{"old_file_whose_pid_names_a_running_process",
                              [](const std::string& running, const std::string&) {
                                  // The reverse case: the pid runs, yet the file goes because of
                                  // its age.
                                  return ".a.msg." + running + "-0-0123456789abcdef.tmp";
                              },
                              beyond_the_bound, false, true},
                    sweep_row{"file_just_within_the_bound",
                              [](const std::string&, const std::string& ended) {
                                  // One minute short of the bound. The test would fail if more
                                  // than a minute passed between making the file and sweeping.
                                  return ".ready." + ended + "-0-0123456789abcdef.tmp";
                              },
                              store::stale_temporary_age - std::chrono::minutes(1), false, false},
                    sweep_row{"old_file_of_an_earlier_murl",
                              [](const std::string&, const std::string& ended) {
                                  return ".info.json." + ended + ".tmp";
                              },
                              beyond_the_bound, false, true},
                    sweep_row{"old_visible_file",
                              [](const std::string&, const std::string& ended) {
                                  // Old enough, but without the leading dot it is not a temporary
                                  // name, so age does not count.
                                  return "info.json." + ended + "-0-0123456789abcdef.tmp";
                              },
                              beyond_the_bound, false, false},
                    sweep_row{"old_folder_under_a_temporary_name",
                              [](const std::string&, const std::string& ended) {
                                  // Both name and age fit, but a folder is left in place.
                                  return ".info.json." + ended + "-0-0123456789abcdef.tmp";
                              },
                              beyond_the_bound, true, false},
                    sweep_row{"file_changed_after_now_by_the_clock",
                              [](const std::string&, const std::string& ended) {
                                  // The file seems to come from the future by more than the bound,
                                  // so comparing the size of the difference without its sign would
                                  // wrongly remove it.
                                  return ".info.json." + ended + "-0-0123456789abcdef.tmp";
                              },
                              -beyond_the_bound, false, false}),
    [](const auto& row) { return std::string(row.param.rule); });

}  // namespace
