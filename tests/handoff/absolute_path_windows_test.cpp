// The forms of an absolute path that only Windows has, read from native
// paths: an install in extended-length form is found end to end; a network
// share is absolute by its text; an install whose name ends in a blank or a
// dot is never followed. No share can be made under wine (it serves none), so
// the share rows check the decision on the text only.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/plugin_manifest.h"
#include "fixtures/temporary_directory.h"
#include "handoff/pending_install.h"
#include "platform/path_rules.h"
#include "unit_fixtures.h"

namespace {

using handoff_integration::make_file;
using handoff_integration::make_temporary_directory;
using handoff_integration::manifest_for;
using handoff_integration::temporary_directory;
namespace fs = std::filesystem;

// `path` (absolute, with a drive) in extended-length form: `\\?\C:\...`,
// backslashes only, as that form requires.
fs::path extended_length(const fs::path& path) {
    return fs::path(LR"(\\?\)" + fs::path(path).make_preferred().native());
}

TEST(is_absolute_path, reads_the_windows_forms_of_a_native_path) {
    struct row {
        const char* rule;
        const wchar_t* path;
        bool absolute;
    };
    const row rows[] = {
        {"a network share", LR"(\\server\share\install)", true},
        {"a network share with slashes", L"//server/share/install", true},
        {"a share without a root", LR"(\\server\share)", false},
        {"extended-length drive", LR"(\\?\C:\install)", true},
        {"extended-length share", LR"(\\?\UNC\server\share\install)", true},
        {"device namespace", LR"(\\.\C:\install)", true},
        {"a drive", LR"(C:\install)", true},
        {"drive-relative", L"C:install", false},
        {"rooted without a drive", LR"(\install)", false},
    };
    for (const row& r : rows) {
        EXPECT_EQ(platform::is_absolute_path(fs::path(r.path)), r.absolute) << r.rule;
    }
}

class pending_install_in_windows_forms : public testing::Test {
protected:
    const temporary_directory dir = make_temporary_directory();
    const fs::path running = make_file(dir.path() / "running" / "murl.exe", "old");
};

TEST_F(pending_install_in_windows_forms, finds_an_install_named_in_extended_length_form) {
    const fs::path newer = make_file(dir.path() / "install" / "murl.exe", "new");
    const auto found = handoff::find_pending_install(
        manifest_for(extended_length(newer.parent_path())), running, "murl.exe");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, extended_length(newer.parent_path()) / "murl.exe");
}

TEST_F(pending_install_in_windows_forms, sees_the_running_binary_in_extended_length_form) {
    EXPECT_EQ(handoff::find_pending_install(manifest_for(extended_length(running.parent_path())),
                                            running, "murl.exe"),
              std::nullopt);
}

// `C:users\...` names the install while C:'s current directory is its root,
// as it is for a process whose working directory is on another drive, and
// something else from anywhere else on C:.
TEST_F(pending_install_in_windows_forms, follows_no_drive_relative_install) {
    const fs::path newer = make_file(dir.path() / "install" / "murl.exe", "new");
    const fs::path drive_relative =
        newer.parent_path().root_name() / newer.parent_path().relative_path();
    EXPECT_EQ(handoff::find_pending_install(manifest_for(drive_relative), running, "murl.exe"),
              std::nullopt)
        << drive_relative;
}

// A folder whose name ends in a blank or a dot can be made only through the
// extended-length form, and the Win32 forms name another place by the same
// text: such an install is never followed, in either form. The control row
// is the same install in a folder without the trailing character.
TEST_F(pending_install_in_windows_forms, follows_no_install_whose_name_ends_in_a_blank_or_dot) {
    struct row {
        const char* rule;
        const wchar_t* ending;
        bool extended;
        bool found;
    };
    const row rows[] = {
        {"a dot, extended-length form", L".", true, false},
        {"a blank, extended-length form", L" ", true, false},
        {"a dot, Win32 form", L".", false, false},
        {"a blank, Win32 form", L" ", false, false},
        {"the control: no trailing character", L"", true, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.rule);
        const std::wstring folder =
            fs::path(dir.path() / "install").make_preferred().native() + r.ending;
        const std::wstring verbatim = LR"(\\?\)" + folder;
        ASSERT_TRUE(::CreateDirectoryW(verbatim.c_str(), nullptr) ||
                    ::GetLastError() == ERROR_ALREADY_EXISTS);
        const std::wstring program = verbatim + L"\\murl.exe";
        const HANDLE file = ::CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ::CloseHandle(file);
        const auto found = handoff::find_pending_install(
            manifest_for(fs::path(r.extended ? verbatim : folder)), running, "murl.exe");
        EXPECT_EQ(found.has_value(), r.found);
        ::DeleteFileW(program.c_str());
        ::RemoveDirectoryW(verbatim.c_str());
    }
}

}  // namespace
