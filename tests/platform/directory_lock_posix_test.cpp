// POSIX only: a look at a lock is a shared lock for an instant, so a looker
// never takes another looker for the holder; a link or a FIFO is never
// looked through; a link's time is its own.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "fixtures/files.h"
#include "fixtures/temporary_directory.h"
#include "open_directory.h"
#include "platform/directory.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

TEST(directory_is_locked, is_false_beside_another_look_which_holds_off_the_lock_meanwhile) {
    const temporary_directory dir = make_temporary_directory();
    const auto lock_file = make_file(dir.path() / "listener.lock");
    // Another look, caught in its instant.
    const int look = ::open(lock_file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(look, 0);
    ASSERT_EQ(::flock(look, LOCK_SH | LOCK_NB), 0);
    const auto folder = open_directory(dir.path());
    std::error_code error;
    EXPECT_FALSE(folder.is_locked("listener.lock", error)) << "a look is no holder";
    EXPECT_FALSE(error) << error.message();
    EXPECT_FALSE(folder.lock("listener.lock", std::chrono::milliseconds(0), error))
        << "the lock waits for the look";
    ::close(look);
    EXPECT_TRUE(folder.lock("listener.lock", std::chrono::milliseconds(0), error))
        << error.message();
}

TEST(directory_is_locked, never_looks_through_a_link_or_a_fifo) {
    const temporary_directory dir = make_temporary_directory();
    const auto target = make_file(dir.path() / "elsewhere.lock");
    fs::create_symlink(target, dir.path() / "link.lock");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.lock").c_str(), 0600), 0);
    const auto folder = open_directory(dir.path());
    std::error_code error;
    // Held, so that a look through the link would find a holder.
    const auto held = folder.lock("elsewhere.lock", std::chrono::milliseconds(0), error);
    ASSERT_TRUE(held.has_value()) << error.message();
    EXPECT_FALSE(folder.is_locked("link.lock", error));
    EXPECT_EQ(error, platform::file_refusal::link) << error.message();
    EXPECT_FALSE(folder.is_locked("fifo.lock", error));
    EXPECT_EQ(error, platform::file_refusal::not_regular_file) << error.message();
}

TEST(directory_modification_time, of_a_link_is_the_links_own) {
    const temporary_directory dir = make_temporary_directory();
    const auto target = make_file(dir.path() / "target");
    fs::last_write_time(target, fs::file_time_type::clock::now() - std::chrono::hours(5));
    fs::create_symlink(target, dir.path() / "link");
    std::error_code error;
    const auto told = open_directory(dir.path()).modification_time("link", error);
    ASSERT_TRUE(told.has_value()) << error.message();
    EXPECT_LT(std::chrono::abs(*told - std::chrono::system_clock::now()), std::chrono::minutes(1));
}

}  // namespace
