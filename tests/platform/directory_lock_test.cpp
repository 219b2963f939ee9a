// What platform::directory tells without changing anything: whether a lock
// is held (a listener's liveness), and when an entry was last written (a
// temporary file's age).
#include "platform/directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fixtures/files.h"
#include "fixtures/temporary_directory.h"
#include "open_directory.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

TEST(directory_is_locked, exactly_while_a_holder_has_the_lock) {
    const temporary_directory dir = make_temporary_directory();
    const auto folder = open_directory(dir.path());
    std::error_code error;
    // False alone is no answer, since a refused entry gives false as well and sets `error`. Only
    // false with a clear `error` says that nobody holds the lock, which is why the two are checked
    // together.
    EXPECT_FALSE(folder.is_locked("listener.lock", error));
    EXPECT_FALSE(error) << error.message();
    EXPECT_FALSE(fs::exists(dir.path() / "listener.lock")) << "a look makes nothing";

    // Nobody competes yet, so a wait of zero must be enough. The lock lives as long as the object
    // in `held`.
    auto held = folder.lock("listener.lock", std::chrono::milliseconds(0), error);
    ASSERT_TRUE(held.has_value()) << error.message();
    // Through another handle, as another process would look.
    EXPECT_TRUE(open_directory(dir.path()).is_locked("listener.lock", error));
    EXPECT_FALSE(error) << error.message();
    EXPECT_TRUE(folder.is_locked("listener.lock", error)) << "this process's own holder counts";

    // Emptying the optional destroys the lock object, and that alone releases the lock.
    held.reset();
    EXPECT_FALSE(folder.is_locked("listener.lock", error));
    EXPECT_FALSE(error) << error.message();
    EXPECT_TRUE(folder.lock("listener.lock", std::chrono::milliseconds(0), error))
        << "a look leaves the lock free: " << error.message();
}

TEST(directory_is_locked, refuses_what_is_no_regular_file) {
    const temporary_directory dir = make_temporary_directory();
    make_directories(dir.path() / "listener.lock");
    std::error_code error;
    EXPECT_FALSE(open_directory(dir.path()).is_locked("listener.lock", error));
    EXPECT_EQ(error, platform::file_refusal::not_regular_file) << error.message();
}

TEST(directory_modification_time, is_when_the_entry_was_last_written) {
    const temporary_directory dir = make_temporary_directory();
    const auto folder = open_directory(dir.path());
    std::error_code error;
    EXPECT_FALSE(folder.modification_time("missing", error));
    EXPECT_FALSE(error) << "nothing there is no error";

    make_file(dir.path() / "old", "x");
    // Two hours back is far from the present, so an answer taken from the current time or the
    // moment of creation could not pass for the written time.
    const auto planted = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(dir.path() / "old", planted);
    const auto told = folder.modification_time("old", error);
    ASSERT_TRUE(told.has_value()) << error.message();
    // `modification_time` answers on the system clock, while std::filesystem counts on the file
    // clock, whose epoch may differ; the two can be subtracted only after conversion.
    const auto expected = std::chrono::file_clock::to_sys(planted);
    // The tolerance leaves room for a file system that stores times coarsely, and the absolute
    // value accepts rounding either way.
    EXPECT_LT(std::chrono::abs(*told - expected), std::chrono::seconds(2));

    make_file(dir.path() / "new", "x");
    const auto now = folder.modification_time("new", error);
    ASSERT_TRUE(now.has_value()) << error.message();
    EXPECT_LT(std::chrono::abs(*now - std::chrono::system_clock::now()), std::chrono::minutes(1));
}

}  // namespace
