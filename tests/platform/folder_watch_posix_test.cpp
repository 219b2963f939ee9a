// POSIX: a watch on a folder also wakes its waiter when the folder itself is
// moved, or, watching removals in the folder above it, removed; its name may
// then lead to a new folder that the waiter must open and watch: a listener
// whose inbox went must not sleep on the old one until its next safety look.
// (Windows holds a watched folder so that it can be neither moved nor
// removed.)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>

#include "fixtures/files.h"
#include "fixtures/temporary_directory.h"
#include "platform/directory.h"
#include "platform/folder_watch.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

struct taken_away_row {
    const char* rule;
    std::function<void(const fs::path& folder)> take_away;
    bool watching_removals_above = false;
};

void PrintTo(const taken_away_row& row, std::ostream* out) {
    *out << row.rule;
}

class watched_folder_taken_away : public testing::TestWithParam<taken_away_row> {};

TEST_P(watched_folder_taken_away, wakes_the_waiter) {
    const temporary_directory dir = make_temporary_directory();
    make_directories(dir.path() / "inbox");
    std::error_code error;
    const auto inbox = platform::directory::open(dir.path() / "inbox", error);
    ASSERT_TRUE(inbox) << error.message();
    auto watch = platform::folder_watch::start(*inbox);
    if (!watch) {
        GTEST_SKIP() << "no watch on this file system";
    }
    const auto above = platform::directory::open(dir.path(), error);
    ASSERT_TRUE(above) << error.message();
    if (GetParam().watching_removals_above) {
        ASSERT_TRUE(watch->watch_removals_in(*above));
    }
    GetParam().take_away(dir.path() / "inbox");
    // Far longer than any wake-up takes: a watch blind to it times out, false.
    EXPECT_TRUE(watch->wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
}

INSTANTIATE_TEST_SUITE_P(
    platform, watched_folder_taken_away,
    testing::Values(taken_away_row{"moved",
                                   [](const fs::path& folder) {
                                       fs::rename(folder, folder.parent_path() / "aside");
                                   }},
                    taken_away_row{"removed", [](const fs::path& folder) { fs::remove(folder); },
                                   true}),
    [](const testing::TestParamInfo<taken_away_row>& row) { return std::string(row.param.rule); });

}  // namespace
