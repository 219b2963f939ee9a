// Windows only: what stands in a registration or an inbox the way Windows
// lets it, end to end. A link to a folder in place of a registration file is
// never followed; a read-only message is acked, archived and swept as on
// POSIX; a listener.lock that another program holds without sharing is no
// listener; a TREL_HOME or a home whose name ends in a blank or a dot is
// refused rather than made under a name the Win32 forms cannot reach.
//
// Wine makes no junctions, and shows a host symbolic link to a file as a
// plain file; a host symbolic link to a folder it shows as a reparse point
// but follows on every open, rename and removal. The link rows plant such a
// link with the host's own `ln` (wine runs host programs), and are skipped
// outside wine; the junction rows are in the platform tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "fixtures/temporary_directory.h"
#include "held_file_windows.h"
#include "home_forms.h"
#include "platform/process.h"
#include "run_captured.h"
#include "test_thread.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

using namespace held_files;

// The host's path of `path` under wine (wine_get_unix_file_name, which only
// wine's kernel32 has); none on Windows.
std::optional<std::string> host_path_of(const fs::path& path) {
    using unix_name_of = char* (*)(const wchar_t*);
    const auto convert = reinterpret_cast<unix_name_of>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) {
        return std::nullopt;
    }
    char* name = convert(path.c_str());
    if (name == nullptr) {
        return std::nullopt;
    }
    std::string text(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
}

// Makes `link` a host symbolic link to `target` with the host's `ln`; why
// not when this is no wine that runs host programs.
std::optional<std::string> make_host_link(const fs::path& link, const fs::path& target) {
    const auto host_link = host_path_of(link);
    const auto host_target = host_path_of(target);
    if (!host_link || !host_target || !fs::exists("Z:/bin/ln")) {
        return "host symbolic links are wine's (made by the host's ln); Windows makes "
               "junctions, which the platform tests plant";
    }
    // A host program's run is no Windows process to wait on: wine returns
    // at once with an error, whatever it does, so the link itself is awaited.
    std::error_code ignored;
    (void)handoff_integration::run_captured({"Z:/bin/ln", {"-s", *host_target, *host_link}, {}, {}},
                                            ignored);
    const auto give_up = clock_type::now() + std::chrono::seconds(20);
    while (clock_type::now() < give_up) {
        const DWORD attributes = ::GetFileAttributesW(link.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "the host's ln made no link that wine shows as one";
}

TEST(registration_files_on_windows, a_link_to_a_folder_in_their_place_is_never_followed) {
    for (const char* name : {"ready", "info.json", "listener.lock"}) {
        SCOPED_TRACE(name);
        const sandbox_home home = make_home();
        ASSERT_EQ(one_pulse(home.path()).code, pulse_elapsed);
        const fs::path outside = home.path() / "outside";
        fs::create_directory(outside);
        const fs::path entry = registration_path(home.path(), "bob") / name;
        fs::remove(entry);
        if (const auto why_not = make_host_link(entry, outside)) {
            GTEST_SKIP() << *why_not;
        }
        const auto polled = one_pulse(home.path());
        // Wine follows the link on every call that could replace it, so the
        // listener refuses it, naming it, where Windows replaces it.
        EXPECT_EQ(polled.code, 1) << polled.standard_error;
        EXPECT_TRUE(contains(polled.standard_error, name)) << polled.standard_error;
        EXPECT_TRUE(fs::is_directory(outside)) << "the folder the link names was taken";
        EXPECT_TRUE(fs::is_empty(outside)) << "something was made through the link";
    }
}

// A read-only file refuses deletion on Windows, as the control shows; murl's
// own read-only files go as they would on POSIX.
TEST(read_only_files_on_windows, are_acked_archived_and_swept) {
    const temporary_directory control = make_temporary_directory();
    const fs::path refused = make_file(control.path() / "read-only", "x");
    ASSERT_TRUE(::SetFileAttributesW(refused.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(::DeleteFileW(refused.c_str())) << "the system removes read-only files";
    ::SetFileAttributesW(refused.c_str(), FILE_ATTRIBUTE_NORMAL);

    const auto make_read_only = [](const fs::path& file) {
        ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY)) << path_text(file);
    };
    {
        SCOPED_TRACE("ack");
        const sandbox_home home = make_home();
        const std::string name = sent_name(home.path(), "hi");
        const fs::path message = registration_path(home.path(), "bob") / "inbox" / name;
        make_read_only(message);
        const auto acked = cli_command(home.path()).args({"ack", "bob", name}).capture();
        EXPECT_EQ(acked.code, 0) << acked.standard_error;
        EXPECT_FALSE(fs::exists(message));
        const auto polled = one_pulse(home.path());
        EXPECT_EQ(polled.code, pulse_elapsed) << "delivered again: " << polled.standard_output;
    }
    {
        SCOPED_TRACE("--setup");
        const sandbox_home home = make_home();
        const std::string name = sent_name(home.path(), "hi");
        const fs::path message = registration_path(home.path(), "bob") / "inbox" / name;
        make_read_only(message);
        const auto polled = one_pulse(home.path(), {"--setup"});
        EXPECT_EQ(polled.code, pulse_elapsed) << polled.standard_error;
        EXPECT_FALSE(contains(polled.standard_error, name)) << polled.standard_error;
        EXPECT_FALSE(fs::exists(message));
    }
    {
        SCOPED_TRACE("the sweep of stale temporary files");
        const sandbox_home home = make_home();
        sent_name(home.path(), "hi");
        const fs::path stale =
            make_file(registration_path(home.path(), "bob") / "inbox" /
                          ".00000000000000000001-1-0.msg.99-1-0123456789abcdef.tmp",
                      "part");
        // Two hours ago, in 100 ns units since 1601.
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER ticks{};
        ticks.LowPart = now.dwLowDateTime;
        ticks.HighPart = now.dwHighDateTime;
        ticks.QuadPart -= 2ull * 3600 * 10'000'000;
        const FILETIME old{ticks.LowPart, ticks.HighPart};
        {
            const HANDLE file = ::CreateFileW(stale.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &old));
            ::CloseHandle(file);
        }
        make_read_only(stale);
        const auto polled = one_pulse(home.path());
        EXPECT_EQ(polled.code, 0) << polled.standard_error;
        EXPECT_FALSE(fs::exists(stale));
    }
}

// One reading of a listener.lock that another program holds without sharing:
// no listener, by poll as by list, and never a pid named as running. The
// control row, a holder that shares everything, keeps no listener out.
TEST(listener_lock_on_windows, held_without_sharing_is_another_program_not_a_listener) {
    struct row {
        const char* sharing;
        bool refused;
    };
    for (const row r : {row{"none", true}, row{"rwd", false}}) {
        SCOPED_TRACE(r.sharing);
        const sandbox_home home = make_home();
        ASSERT_EQ(one_pulse(home.path()).code, pulse_elapsed);
        const fs::path lock = registration_path(home.path(), "bob") / "listener.lock";
        const held_file other(lock, r.sharing, std::chrono::milliseconds(5000));
        const auto polled = one_pulse(home.path());
        const auto listed = cli_command(home.path()).args({"list", "--json"}).capture();
        EXPECT_TRUE(contains(listed.standard_output, "\"alive\":false")) << listed.standard_output;
        if (r.refused) {
            EXPECT_EQ(polled.code, 1) << polled.standard_error;
            EXPECT_TRUE(
                contains(polled.standard_error, "held open by another program, not a listener"))
                << polled.standard_error;
            EXPECT_FALSE(contains(polled.standard_error, "DUPLICATE")) << polled.standard_error;
            EXPECT_FALSE(contains(polled.standard_error, "pid")) << polled.standard_error;
        } else {
            EXPECT_EQ(polled.code, pulse_elapsed) << polled.standard_error;
        }
    }
}

// Removes the entry at the extended-length path `path` and all below it: a
// name with a final blank or dot is reached only that way (the C++ library's
// removal, through the Win32 forms, never ends on one).
void remove_verbatim(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring_view name = found.cFileName;
            if (name != L"." && name != L"..") {
                remove_verbatim(path + L"\\" + found.cFileName);
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(path.c_str());
}

// A blank or a dot at the end of a name is dropped by the Win32 path forms and
// kept by the extended-length form murl makes folders with: such a TREL_HOME
// or home is refused, and nothing is made under either spelling. The control
// row, the same path without it, works.
TEST(trailing_blank_or_dot_on_windows, a_trel_home_or_a_home_is_refused_and_nothing_made) {
    struct row {
        const char* variable;
        const char* ending;
        bool refused;
    };
    for (const row r : {row{"TREL_HOME", " ", true}, row{"TREL_HOME", ".", true},
                        row{"TREL_HOME", "", false}, row{"USERPROFILE", " ", true},
                        row{"USERPROFILE", ".", true}, row{"USERPROFILE", "", false}}) {
        SCOPED_TRACE(std::string(r.variable) + " ending in '" + r.ending + "'");
        const sandbox_home home = make_home();
        const bool trel_home = std::string_view(r.variable) == "TREL_HOME";
        const fs::path store = trel_home ? home.path() / "store" : home.path() / ".trel";
        const std::string named =
            path_text(fs::path(trel_home ? store : home.path()).make_preferred()) + r.ending;
        std::vector<home_forms::variable> variables = {{r.variable, named}};
        if (!trel_home) {
            variables.push_back({"TREL_HOME", ""});
            variables.push_back({"HOME", ""});
        }
        const auto sent = home_forms::run_with(home.path(), variables, {"send", "bob", "hi"});
        if (!r.refused) {
            EXPECT_EQ(sent.code, 0) << sent.standard_error;
            EXPECT_TRUE(fs::is_directory(store / "murlery" / "bob" / "inbox"));
            continue;
        }
        EXPECT_EQ(sent.code, 1) << sent.standard_output;
        EXPECT_TRUE(contains(sent.standard_error, "ends in a blank or a dot"))
            << sent.standard_error;
        EXPECT_FALSE(fs::exists(store)) << "made under the trimmed name";
        const std::wstring kept = LR"(\\?\)" + fs::path(named).native();
        EXPECT_EQ(::GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES)
            << "made under the name with the blank or dot";
        remove_verbatim(kept);
    }
}

}  // namespace
