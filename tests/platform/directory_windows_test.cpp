// Windows only: platform::directory keeps a folder's path naming that folder
// by holding it without sharing deletion, reaches entries past MAX_PATH, and
// never follows a reparse point below a folder. Junctions are made here with
// the Windows API itself; where the system makes none (wine), those cases are
// skipped with the reason.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "fixtures/temporary_directory.h"
#include "open_directory.h"
#include "platform/directory.h"
#include "platform/windows/unique_handle.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Two std::error_code values are equal only when both number and category match, so a Win32 code
// needs the system category before a test can compare it.
std::error_code system_error(DWORD code) {
    return {static_cast<int>(code), std::system_category()};
}

// Makes `link` a new junction to the folder `target`. Returns why not when
// the system makes no junctions (wine does not).
std::optional<std::string> make_junction(const fs::path& link, const fs::path& target) {
    // A junction is an empty folder that carries reparse data, so the folder comes first.
    // CreateDirectoryW fails when `link` exists already.
    if (!::CreateDirectoryW(link.c_str(), nullptr)) {
        return "cannot make the folder: " + system_error(::GetLastError()).message();
    }
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, and
    // FILE_FLAG_OPEN_REPARSE_POINT makes it open the entry itself rather than follow it. Setting
    // reparse data needs write access.
    const platform::windows::unique_handle folder(
        ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // A mount point's reparse data: the tag, the data length, a reserved
    // word, then the offsets and lengths of the substitute name (the target in
    // the NT namespace) and the print name, and both names with their NULs.
    const std::wstring print_name = fs::absolute(target).make_preferred().native();
    // The NT namespace resolves neither relative names nor forward slashes, so the target was made
    // absolute with backslashes before this prefix goes in front.
    const std::wstring substitute = LR"(\??\)" + print_name;
    // Both names count one more unit for the NUL, at two bytes a unit. For the target `C:\t`,
    // `print_name` has 4 units and `substitute` 8, which gives (8 + 1 + 4 + 1) * 2 = 28 bytes.
    const std::size_t names_bytes = (substitute.size() + 1 + print_name.size() + 1) * 2;
    // The names start at byte 16, after 8 bytes of header and four 2-byte fields. The vector
    // starts zeroed, so the reserved word at byte 6 needs no write. For `C:\t` the buffer is 44
    // bytes.
    std::vector<char> data(16 + names_bytes);
    // Writes as many bytes as the type of `value` has, so the casts in the calls below set the
    // width of each field; a plain int would run over into the next one.
    const auto put = [&](std::size_t offset, auto value) {
        std::memcpy(data.data() + offset, &value, sizeof value);
    };
    put(0, static_cast<DWORD>(IO_REPARSE_TAG_MOUNT_POINT));
    // The length leaves out the 8-byte header: 44 - 8 = 36 for `C:\t`.
    put(4, static_cast<WORD>(data.size() - 8));
    // Lengths leave out the NUL, and offsets count from byte 16. For `C:\t` the substitute name
    // has offset 0 and length 16, the print name offset (8 + 1) * 2 = 18 and length 8.
    put(8, WORD{0});
    put(10, static_cast<WORD>(substitute.size() * 2));
    put(12, static_cast<WORD>((substitute.size() + 1) * 2));
    put(14, static_cast<WORD>(print_name.size() * 2));
    std::memcpy(data.data() + 16, substitute.c_str(), (substitute.size() + 1) * 2);
    std::memcpy(data.data() + 16 + (substitute.size() + 1) * 2, print_name.c_str(),
                (print_name.size() + 1) * 2);
    DWORD returned = 0;
    if (!folder ||
        !::DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, data.data(),
                           static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr)) {
        // Read before RemoveDirectoryW, which may set a last error of its own.
        const std::error_code failed = system_error(::GetLastError());
        ::RemoveDirectoryW(link.c_str());
        return "the system makes no junction here: " + failed.message();
    }
    // An empty result is success, so `if (const auto why_not = make_junction(...))` enters its
    // body only when there is a reason to skip.
    return std::nullopt;
}

// Removes the junction `link` itself, so that the temporary directory's
// recursive removal never walks through it.
void remove_junction(const fs::path& link) {
    ::RemoveDirectoryW(link.c_str());
}

TEST(directory_on_windows, a_held_folder_can_be_neither_renamed_nor_removed_until_released) {
    struct row {
        const char* how;
        std::optional<platform::directory> (*hold)(const fs::path& parent, std::error_code& error);
    };
    const row rows[] = {
        {"opened by its path",
         [](const fs::path& parent, std::error_code& error) {
             return platform::directory::open(parent / "held", error);
         }},
        {"opened below its parent",
         [](const fs::path& parent, std::error_code& error) {
             // The parent's own `directory` is a temporary that ends with this statement, so what
             // holds the folder afterwards is the returned object alone.
             return open_directory(parent).open_folder("held", error);
         }},
        {"made below its parent",
         [](const fs::path& parent, std::error_code& error) {
             // The loop has made the folder already; it goes first, so that `make_folder` creates
             // it instead of opening it.
             fs::remove(parent / "held");
             return open_directory(parent).make_folder("held", error);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.how);
        const temporary_directory dir = make_temporary_directory();
        const fs::path held = dir.path() / "held";
        const fs::path moved = dir.path() / "moved";
        fs::create_directory(held);
        std::error_code error;
        std::optional<platform::directory> folder = r.hold(dir.path(), error);
        ASSERT_TRUE(folder) << error.message();

        EXPECT_FALSE(::MoveFileExW(held.c_str(), moved.c_str(), 0)) << "renamed while held";
        // The folder is empty at this point, so its contents cannot be the reason for the failure.
        EXPECT_FALSE(::RemoveDirectoryW(held.c_str())) << "removed while held";
        EXPECT_TRUE(fs::is_directory(held));
        // Work inside the folder goes on.
        EXPECT_FALSE(folder->create_new_file("note", "text", platform::flush::no));
        EXPECT_FALSE(folder->remove_file("note"));

        // Released, the folder can go: the hold was what kept it.
        folder.reset();
        EXPECT_TRUE(::MoveFileExW(held.c_str(), moved.c_str(), 0))
            << system_error(::GetLastError()).message();
    }
}

TEST(directory_on_windows, a_file_being_read_can_still_be_moved_and_removed) {
    const temporary_directory dir = make_temporary_directory();
    make_file(dir.path() / "inbox" / "1.msg", "message");
    fs::create_directory(dir.path() / "archive");
    const platform::directory inbox = open_directory(dir.path() / "inbox");
    const platform::directory archive = open_directory(dir.path() / "archive");
    std::error_code error;
    const auto reading = inbox.open_file("1.msg", 100, error);
    ASSERT_TRUE(reading) << error.message();

    // Windows lets a file be renamed or deleted while open only if the open handle shares
    // deletion, so these two calls show how `open_file` opens it.
    EXPECT_FALSE(inbox.move_to("1.msg", archive, "1.msg")) << "a reader kept the file in place";
    EXPECT_FALSE(archive.remove_file("1.msg")) << "a reader kept the file from being removed";
    EXPECT_EQ(inbox.kind_of("1.msg", error), platform::entry_kind::missing);
    // The reader still reads the file it opened.
    EXPECT_EQ(reading->read_all(100, error), "message") << error.message();
}

TEST(directory_on_windows, open_file_waits_out_a_hold_of_a_moment_and_no_longer) {
    const temporary_directory dir = make_temporary_directory();
    const fs::path path = make_file(dir.path() / "1.msg", "hello");
    const platform::directory folder = open_directory(dir.path());
    // Opens the file with a share mode of 0: while the handle lives, other opens for reading fail
    // with ERROR_SHARING_VIOLATION.
    const auto hold = [&] {
        return platform::windows::unique_handle(::CreateFileW(
            path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    std::error_code error;

    platform::windows::unique_handle brief = hold();
    ASSERT_TRUE(brief);
    std::thread holder([&] {
        std::this_thread::sleep_for(milliseconds(150));
        brief.reset();
    });
    // The holder's 150 ms may have begun before this moment, so the check below asks for 100 ms
    // only.
    auto start = steady_clock::now();
    std::optional<platform::readable_file> opened = folder.open_file("1.msg", 100, error);
    holder.join();
    ASSERT_TRUE(opened) << error.message();
    EXPECT_GE(steady_clock::now() - start, milliseconds(100)) << "did not wait for the holder";
    EXPECT_EQ(opened->read_all(100, error), "hello");
    // An exclusive open fails while another handle is reading the file, so the reader has to go
    // before `hold` is called again.
    opened.reset();

    const platform::windows::unique_handle lasting = hold();
    ASSERT_TRUE(lasting);
    start = steady_clock::now();
    EXPECT_FALSE(folder.open_file("1.msg", 100, error));
    EXPECT_EQ(error, system_error(ERROR_SHARING_VIOLATION)) << error.message();
    EXPECT_LT(steady_clock::now() - start, milliseconds(5000)) << "the wait is bounded";
}

TEST(directory_on_windows, refuses_names_that_would_reach_outside_the_folder) {
    // In order: no name, the folder itself, its parent, paths with either separator, a path
    // relative to the current directory of drive C, and a named stream of the file `x`.
    const char* const names[] = {
        "", ".", "..", R"(..\escaped)", R"(sub\escaped)", "sub/escaped", "C:escaped", "x:stream"};
    const temporary_directory dir = make_temporary_directory();
    // `sub` and `x` exist so that `sub\escaped` and `x:stream` would have somewhere to land if
    // such a name reached the system.
    fs::create_directories(dir.path() / "held" / "sub");
    make_file(dir.path() / "held" / "x", "file");
    const platform::directory folder = open_directory(dir.path() / "held");
    for (const char* name : names) {
        SCOPED_TRACE(std::string("name '") + name + "'");
        std::error_code error;
        EXPECT_EQ(folder.create_new_file(name, "text", platform::flush::no),
                  system_error(ERROR_INVALID_NAME));
        EXPECT_FALSE(folder.make_folder(name, error));
        EXPECT_EQ(error, system_error(ERROR_INVALID_NAME)) << error.message();
    }
    EXPECT_FALSE(fs::exists(dir.path() / "escaped"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "held" / "sub"));
    EXPECT_EQ(fs::file_size(dir.path() / "held" / "x"), 4u);
}

TEST(directory_on_windows, reaches_the_entries_of_a_folder_past_max_path) {
    const temporary_directory dir = make_temporary_directory();
    // Made in the extended-length form, which alone passes MAX_PATH everywhere.
    std::wstring deep = LR"(\\?\)" + fs::absolute(dir.path()).make_preferred().native();
    // CreateDirectoryW makes one level at a time, and each round adds 61 units. From a start of 50
    // units the lengths run 111, 172, 233, 294, 355, and the loop ends at 355, the first to reach
    // 260 + 40 = 300.
    while (deep.size() < MAX_PATH + 40) {
        deep += L'\\' + std::wstring(60, L'd');
        ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr))
            << system_error(::GetLastError()).message();
    }
    // Cuts off the 4 units of the `\\?\` prefix, so `platform::directory` is given an ordinary
    // path and has to get past the limit by itself.
    const fs::path plain = deep.substr(4);

    std::error_code error;
    auto top = platform::directory::open(plain, error);
    ASSERT_TRUE(top) << error.message();
    auto inbox = top->make_folder("inbox", error);
    ASSERT_TRUE(inbox) << error.message();
    ASSERT_FALSE(inbox->create_new_file(".1.tmp", "deep", platform::flush::yes));
    ASSERT_FALSE(inbox->rename(".1.tmp", "1.msg", platform::flush::yes));
    EXPECT_EQ(inbox->entry_names(error), std::vector<std::string>{"1.msg"}) << error.message();
    EXPECT_EQ(inbox->kind_of("1.msg", error), platform::entry_kind::regular);
    EXPECT_EQ(inbox->open_file("1.msg", 100, error)->read_all(100, error), "deep");
    EXPECT_FALSE(inbox->remove_file("1.msg"));
    // An open `directory` keeps its folder from being removed, so `inbox` is released before its
    // removal, and `top` before the clean-up below.
    inbox.reset();
    EXPECT_FALSE(top->remove_empty_folder("inbox"));
    top.reset();
    // The temporary directory's removal does not reach this far down.
    while (deep.size() > 4 + dir.path().native().size()) {
        ::RemoveDirectoryW(deep.c_str());
        // Drops the last name, so the deepest folder goes first, as RemoveDirectoryW takes only
        // empty ones. The loop stops at the length of the temporary directory with its 4-unit
        // prefix.
        deep.resize(deep.rfind(L'\\'));
    }
}

TEST(directory_on_windows, never_follows_a_junction_below_the_folder) {
    const temporary_directory dir = make_temporary_directory();
    const fs::path target = make_file(dir.path() / "target" / "file", "untouched").parent_path();
    fs::create_directory(dir.path() / "held");
    if (const auto why_not = make_junction(dir.path() / "held" / "j", target)) {
        GTEST_SKIP() << *why_not;
    }
    const platform::directory folder = open_directory(dir.path() / "held");
    const std::error_code link = platform::file_refusal::link;
    std::error_code error;

    EXPECT_EQ(folder.kind_of("j", error), platform::entry_kind::link);
    EXPECT_FALSE(folder.open_folder("j", error));
    EXPECT_EQ(error, link) << error.message();
    EXPECT_FALSE(folder.make_folder("j", error));
    EXPECT_EQ(error, link) << error.message();
    EXPECT_FALSE(folder.open_file("j", 100, error));
    EXPECT_EQ(error, link) << error.message();
    EXPECT_FALSE(folder.lock("j", milliseconds(0), error));
    EXPECT_EQ(error, link) << error.message();
    // A junction counts as a link and not as a folder, so `remove_empty_folder` refuses it,
    // although `remove_file` takes it away below.
    EXPECT_EQ(folder.remove_empty_folder("j"), link);
    // Here the error is file_exists and not `link`: the name is taken, whatever kind of entry has
    // it.
    EXPECT_EQ(folder.create_new_file("j", "text", platform::flush::no), std::errc::file_exists);
    EXPECT_EQ(fs::directory_iterator(target)->path().filename(), "file");

    // Removing it takes the junction, never what it points to.
    EXPECT_FALSE(folder.remove_file("j"));
    EXPECT_EQ(folder.kind_of("j", error), platform::entry_kind::missing);
    EXPECT_EQ(read_file(target / "file"), "untouched");
    remove_junction(dir.path() / "held" / "j");
}

TEST(directory_on_windows, keeps_the_folder_reached_through_a_junction_that_changes) {
    const temporary_directory dir = make_temporary_directory();
    fs::create_directory(dir.path() / "first");
    fs::create_directory(dir.path() / "second");
    const fs::path link = dir.path() / "home";
    if (const auto why_not = make_junction(link, dir.path() / "first")) {
        GTEST_SKIP() << *why_not;
    }
    // The caller's path may hold links: open follows them once.
    const platform::directory folder = open_directory(link);
    ASSERT_FALSE(folder.create_new_file("a", "a", platform::flush::no));
    EXPECT_TRUE(fs::exists(dir.path() / "first" / "a"));

    remove_junction(link);
    ASSERT_EQ(make_junction(link, dir.path() / "second"), std::nullopt);
    // The path `home` now leads to `second`, so an entry made by resolving that path again would
    // land there. `folder` has to reach the folder it opened.
    ASSERT_FALSE(folder.create_new_file("b", "b", platform::flush::no));
    EXPECT_TRUE(fs::exists(dir.path() / "first" / "b")) << "the entry went elsewhere";
    EXPECT_TRUE(fs::is_empty(dir.path() / "second"));
    remove_junction(link);
}

// Windows's rename replaces no folder entry, and a junction is one: it is
// removed first, itself, and what it names is left alone.
TEST(directory_on_windows, a_rename_replaces_a_junction_at_the_target) {
    const temporary_directory dir = make_temporary_directory();
    const fs::path target = make_file(dir.path() / "target" / "file", "untouched").parent_path();
    fs::create_directory(dir.path() / "held");
    if (const auto why_not = make_junction(dir.path() / "held" / "ready", target)) {
        GTEST_SKIP() << *why_not;
    }
    const platform::directory folder = open_directory(dir.path() / "held");
    ASSERT_FALSE(folder.create_new_file("new", "new", platform::flush::no));

    EXPECT_FALSE(folder.rename("new", "ready", platform::flush::no));
    std::error_code error;
    EXPECT_EQ(folder.kind_of("ready", error), platform::entry_kind::regular);
    EXPECT_EQ(read_file(dir.path() / "held" / "ready"), "new");
    EXPECT_EQ(read_file(target / "file"), "untouched");
}

// A read-only file refuses deletion on Windows (the control) and is removed
// all the same, as POSIX removes one; a read-only folder is still no file.
TEST(directory_on_windows, removes_a_read_only_file) {
    const temporary_directory dir = make_temporary_directory();
    const fs::path control = make_file(dir.path() / "control", "x");
    const fs::path file = make_file(dir.path() / "file", "x");
    fs::create_directory(dir.path() / "folder");
    for (const fs::path& entry : {control, file, dir.path() / "folder"}) {
        ASSERT_TRUE(::SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    EXPECT_FALSE(::DeleteFileW(control.c_str())) << "the system removes read-only files";
    const platform::directory folder = open_directory(dir.path());

    EXPECT_FALSE(folder.remove_file("file"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(folder.remove_file("folder"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
    // The attribute is cleared on what is left, since it could hinder the removal of the temporary
    // directory. `file` is not in the list because it is gone.
    for (const fs::path& entry : {control, dir.path() / "folder"}) {
        ::SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A file held by another that shares nothing is no lock, read the same way by
// the one who takes the lock and the one who looks at it.
TEST(directory_on_windows, a_file_held_without_sharing_is_no_lock_to_lock_and_to_is_locked) {
    const temporary_directory dir = make_temporary_directory();
    const fs::path file = make_file(dir.path() / "listener.lock", "");
    const platform::windows::unique_handle held(::CreateFileW(
        file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    const platform::directory folder = open_directory(dir.path());
    const std::error_code held_without_sharing = platform::file_refusal::held_without_sharing;
    std::error_code error;

    // A lock kept past the wait gives resource_unavailable_try_again. This hold outlasts the 50 ms
    // too but has an error of its own, so a caller can tell the two apart.
    EXPECT_FALSE(folder.lock("listener.lock", milliseconds(50), error));
    EXPECT_EQ(error, held_without_sharing) << error.message();
    // False comes with `error` set here, so it must not be taken for a free lock.
    EXPECT_FALSE(folder.is_locked("listener.lock", error));
    EXPECT_EQ(error, held_without_sharing) << error.message();
}

}  // namespace
