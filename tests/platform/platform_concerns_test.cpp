// The platform concerns the CLI stands on: file locks, process liveness, the
// running executable, the environment, file identity.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "fixtures/temporary_directory.h"
#include "held_lock.h"
#include "platform/current_executable.h"
#include "platform/current_process.h"
#include "platform/directory.h"
#include "platform/environment.h"
#include "platform/file_identity.h"
#include "platform/file_lock.h"
#include "platform/process_liveness.h"
#include "unit_fixtures.h"

namespace {

using handoff_integration::held_lock;
using handoff_integration::make_temporary_directory;
using handoff_integration::temporary_directory;
using handoff_integration::unused_pid;

// Ownership moves twice, from the optional to moved and then into a block that ends at once. Only
// that last object may let go of the lock, so the contender has to fail before the block and
// succeed after it.
TEST(file_lock, moves_ownership) {
    const temporary_directory dir = make_temporary_directory();
    std::error_code error;
    const auto folder = platform::directory::open(dir.path(), error);
    ASSERT_TRUE(folder) << error.message();
    auto lock = folder->lock(".lock", std::chrono::milliseconds(0), error);
    ASSERT_TRUE(lock) << error.message();
    platform::file_lock moved = std::move(*lock);
    lock.reset();  // the moved-from object releases nothing
    std::atomic<bool> acquired = false;
    // The contender makes one attempt on a thread of its own, so the test counts on
    // held_lock::acquire waiting until the lock is free.
    std::thread contender([&] {
        std::error_code contender_error;
        acquired = held_lock::acquire(dir.path() / ".lock", contender_error).has_value();
    });
    // Gives the contender time to reach the lock. If it starts late, acquired is still false and
    // the check below passes anyway, so a slow machine causes no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // An ASSERT here would return with the thread still joinable, and its destructor would end the
    // whole program.
    EXPECT_FALSE(acquired);
    { platform::file_lock released = std::move(moved); }
    // Joining first makes the contender's result final before it is read.
    contender.join();
    EXPECT_TRUE(acquired);
}

TEST(process_liveness, this_process_is_alive) {
    EXPECT_TRUE(platform::is_process_alive(platform::current_process_id()));
}

TEST(process_liveness, ids_no_process_can_have_are_not_alive) {
    EXPECT_FALSE(platform::is_process_alive(0));
    EXPECT_FALSE(platform::is_process_alive(unused_pid));
}

TEST(process_liveness, a_start_time_tells_this_process_from_another_with_its_id) {
    const auto self = platform::current_process_id();
    const auto start = platform::process_start_time(self);
    ASSERT_TRUE(start.has_value());
    // The start time has to be stable between calls, since is_process_running is given an earlier
    // value to compare with.
    EXPECT_EQ(platform::process_start_time(self), start) << "the same process, the same time";
    EXPECT_TRUE(platform::is_process_running(self, start));
    EXPECT_TRUE(platform::is_process_running(self, std::nullopt));
    // Stands for an id that was reused: the id is alive, but its process started at another time
    // than the one remembered.
    EXPECT_FALSE(platform::is_process_running(self, *start + 1));
    EXPECT_FALSE(platform::process_start_time(unused_pid));
    EXPECT_FALSE(platform::is_process_running(unused_pid, std::nullopt));
}

TEST(current_executable, names_this_test_program) {
    std::error_code error;
    const auto self = platform::current_executable(error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_TRUE(self.is_absolute()) << self;
    EXPECT_TRUE(std::filesystem::is_regular_file(self)) << self;
    // Ties the test to the name of its own program, so renaming the test binary means changing
    // this string too.
    EXPECT_EQ(self.filename(),
              std::filesystem::path(platform::executable_file_name("platform_tests")));
}

TEST(environment, reads_a_set_variable_and_reports_an_unset_one) {
    EXPECT_TRUE(platform::environment_value("PATH").has_value());
    EXPECT_FALSE(platform::environment_value("MURL_TESTS_NEVER_SET_THIS_VARIABLE"));
}

TEST(file_identity, is_the_same_for_one_file_under_two_names_and_differs_for_a_copy) {
    const temporary_directory dir = make_temporary_directory();
    const auto file = handoff_integration::make_file(dir.path() / "file", "content");
    std::filesystem::create_hard_link(file, dir.path() / "hard-link");
    std::filesystem::copy_file(file, dir.path() / "copy");

    const auto identity = platform::file_identity_of(file);
    // Without this stop, two empty results would compare equal below and prove nothing.
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(platform::file_identity_of(dir.path() / "hard-link"), identity);
    EXPECT_EQ(platform::file_identity_of(dir.path() / "." / "file"), identity);
    // The copy holds the same bytes, so an identity derived from content would fail here.
    EXPECT_NE(platform::file_identity_of(dir.path() / "copy"), identity);
    EXPECT_EQ(platform::file_identity_of(dir.path() / "missing"), std::nullopt);
}

}  // namespace
