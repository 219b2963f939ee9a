// platform::directory against the real file system: entries reached by name
// from an open folder, of the kind asked for, made private and whole, and a
// lock that gives up instead of hanging.
#include "platform/directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/files.h"
#include "fixtures/temporary_directory.h"
#include "open_directory.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

TEST(directory, opens_nothing_where_nothing_is_and_refuses_a_file) {
    const temporary_directory dir = make_temporary_directory();
    std::error_code error;
    // An empty result with a clear `error` means that nothing is there, and an empty result with
    // `error` set means that something is there but cannot be opened as a folder. Callers need
    // both to tell the cases apart.
    EXPECT_FALSE(platform::directory::open(dir.path() / "missing", error));
    EXPECT_FALSE(error) << error.message();
    make_file(dir.path() / "file", "x");
    EXPECT_FALSE(platform::directory::open(dir.path() / "file", error));
    EXPECT_TRUE(error);
}

TEST(directory, tells_the_kind_of_each_entry_and_lists_them_in_byte_order) {
    const temporary_directory dir = make_temporary_directory();
    make_file(dir.path() / "b.msg", "x");
    make_file(dir.path() / "A", "x");
    make_directories(dir.path() / "sub");
    const auto folder = open_directory(dir.path());
    std::error_code error;
    // The entries were made as b.msg, A, sub, so a listing in order of creation would fail here.
    // The exact comparison also keeps `.` and `..` out of the list.
    EXPECT_EQ(folder.entry_names(error), (std::vector<std::string>{"A", "b.msg", "sub"}));
    EXPECT_FALSE(error);
    EXPECT_EQ(folder.kind_of("b.msg", error), platform::entry_kind::regular);
    EXPECT_EQ(folder.kind_of("sub", error), platform::entry_kind::directory);
    EXPECT_EQ(folder.kind_of("none", error), platform::entry_kind::missing);
    EXPECT_FALSE(error) << "a missing entry is no error";
}

TEST(directory, makes_a_folder_once_and_opens_it_again) {
    const temporary_directory dir = make_temporary_directory();
    const auto folder = open_directory(dir.path());
    std::error_code error;
    auto made = folder.make_folder("inbox", error);
    ASSERT_TRUE(made) << error.message();
    EXPECT_EQ(made->path(), dir.path() / "inbox");
    // Calls that return their error are false on success, so ASSERT_FALSE demands that the file
    // was written. It marks the folder for the second `make_folder` below.
    ASSERT_FALSE(made->create_new_file("m", "kept", platform::flush::yes));
    auto again = folder.make_folder("inbox", error);
    ASSERT_TRUE(again) << error.message();
    // The file survives, so the second call opened the folder that was there and did not replace
    // it.
    EXPECT_EQ(read_file(dir.path() / "inbox" / "m"), "kept");
    EXPECT_FALSE(folder.open_folder("none", error));
    EXPECT_FALSE(error);
}

TEST(directory, writes_a_new_file_whole_and_never_over_anything) {
    const temporary_directory dir = make_temporary_directory();
    const auto folder = open_directory(dir.path());
    EXPECT_FALSE(folder.create_new_file("new", "content", platform::flush::no));
    EXPECT_EQ(read_file(dir.path() / "new"), "content");
    // The second content differs from the first, so the read that follows would show an
    // overwritten or truncated file even if the right error came back.
    EXPECT_EQ(folder.create_new_file("new", "other", platform::flush::no), std::errc::file_exists);
    EXPECT_EQ(read_file(dir.path() / "new"), "content");
}

TEST(directory, reads_a_regular_file_within_its_limit) {
    const temporary_directory dir = make_temporary_directory();
    make_file(dir.path() / "small", "12345");
    make_directories(dir.path() / "folder");
    const auto folder = open_directory(dir.path());
    std::error_code error;
    // The limit is inclusive: five bytes pass a limit of 5, while the same file is refused as too
    // large under a limit of 4.
    auto file = folder.open_file("small", 5, error);
    ASSERT_TRUE(file) << error.message();
    EXPECT_EQ(file->size(), 5u);
    EXPECT_EQ(file->read_all(5, error), "12345");
    EXPECT_FALSE(folder.open_file("small", 4, error));
    EXPECT_EQ(error, platform::file_refusal::too_large);
    EXPECT_FALSE(folder.open_file("folder", 100, error));
    EXPECT_EQ(error, platform::file_refusal::not_regular_file);
    // `error` still holds not_regular_file from the call before, so it ends up clear only if
    // `open_file` resets it when it finds nothing.
    EXPECT_FALSE(folder.open_file("none", 100, error));
    EXPECT_FALSE(error) << "nothing there is no error";
}

TEST(directory, renames_within_and_moves_out_without_replacing) {
    const temporary_directory dir = make_temporary_directory();
    make_file(dir.path() / "a", "first");
    make_file(dir.path() / "b", "second");
    make_file(dir.path() / "archive" / "taken", "kept");
    const auto folder = open_directory(dir.path());
    const auto archive = open_directory(dir.path() / "archive");
    EXPECT_FALSE(folder.rename("a", "b", platform::flush::yes));
    EXPECT_EQ(read_file(dir.path() / "b"), "first") << "a rename replaces the file there";
    // Unlike `rename`, `move_to` refuses a name that is taken. The refused file must stay where it
    // was, for the next move takes the same `b`.
    EXPECT_EQ(folder.move_to("b", archive, "taken"), std::errc::file_exists);
    EXPECT_EQ(read_file(dir.path() / "archive" / "taken"), "kept");
    EXPECT_FALSE(folder.move_to("b", archive, "moved"));
    EXPECT_EQ(read_file(dir.path() / "archive" / "moved"), "first");
    EXPECT_FALSE(fs::exists(dir.path() / "b"));
}

TEST(directory, removes_files_and_empty_folders_only) {
    const temporary_directory dir = make_temporary_directory();
    make_file(dir.path() / "file", "x");
    make_file(dir.path() / "full" / "inside", "x");
    make_directories(dir.path() / "empty");
    const auto folder = open_directory(dir.path());
    EXPECT_FALSE(folder.remove_file("file"));
    EXPECT_FALSE(fs::exists(dir.path() / "file"));
    EXPECT_TRUE(folder.remove_file("empty")) << "remove_file takes no folder";
    // A folder with something in it is refused whole: the error comes back and the file inside is
    // still there.
    EXPECT_TRUE(folder.remove_empty_folder("full"));
    EXPECT_TRUE(fs::exists(dir.path() / "full" / "inside"));
    EXPECT_FALSE(folder.remove_empty_folder("empty"));
    EXPECT_FALSE(fs::exists(dir.path() / "empty"));
}

TEST(directory_lock, gives_up_on_a_holder_that_keeps_it_past_the_wait) {
    const temporary_directory dir = make_temporary_directory();
    const auto folder = open_directory(dir.path());
    std::error_code error;
    auto held = folder.lock(".lock", std::chrono::milliseconds(0), error);
    ASSERT_TRUE(held) << error.message();

    // A second holder in this process: POSIX flock and Windows LockFileEx
    // both keep it out while the first handle holds the lock.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(folder.lock(".lock", std::chrono::milliseconds(200), error));
    EXPECT_EQ(error, std::errc::resource_unavailable_try_again) << error.message();
    // Only a lower bound is checked, on the steady clock, which a change of the system time cannot
    // disturb.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200))
        << "it gave up before the wait was over";

    // The main thread blocks inside `lock`, so another thread has to let go. It does so after 100
    // ms, far inside the wait of 10 s, which leaves room for a slow machine.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.reset();
    });
    auto second = folder.lock(".lock", std::chrono::seconds(10), error);
    // Joined before anything else, because the thread uses `held` by reference and a std::thread
    // destroyed while joinable ends the program.
    releaser.join();
    EXPECT_TRUE(second) << "a lock let go of within the wait is taken: " << error.message();
}

}  // namespace
