// Opening the entries of a folder on Windows, for the Windows layer's
// directory, readable_file and locks: the sharing they use, what counts as
// nothing there, an open that waits out a moment's hold, and the judging of
// what a handle turned out to be.
//
//   DWORD failed = 0;
//   auto file = windows::open_entry(path, GENERIC_READ, windows::all_sharing, OPEN_EXISTING,
//                                   FILE_FLAG_OPEN_REPARSE_POINT, failed);
//   if (!file && !windows::names_nothing(failed)) { return windows::system_error(failed); }
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>

#include "platform/directory.h"
#include "platform/windows/unique_handle.h"

namespace platform::windows {

// A held folder takes part in sharing only through a data right (listing is
// one), and shares no deletion: neither a rename nor a removal of the folder
// can open it while the handle lives.
inline constexpr DWORD folder_access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
inline constexpr DWORD folder_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Shared with writers and with deletion, so that an open keeps no one from
// writing, replacing or removing the entry.
inline constexpr DWORD all_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How often an open held off by another process is tried again.
inline constexpr auto held_entry_retry = std::chrono::milliseconds(10);

inline std::error_code system_error(DWORD code) {
    return {static_cast<int>(code), std::system_category()};
}

inline std::error_code last_error() {
    return system_error(::GetLastError());
}

// What the C runtime's own file opening counts as nothing being there.
inline bool names_nothing(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
           code == ERROR_INVALID_DRIVE || code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
}

inline bool is_link(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

inline bool is_folder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

inline std::uint64_t size_of(const BY_HANDLE_FILE_INFORMATION& information) {
    return (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
}

// CreateFileW, tried again every held_entry_retry until `give_up` while
// another process holds the entry without sharing it (a rename that has not
// let go yet, say). On failure the handle is empty and `failed` holds the
// system's error; 0 on success.
unique_handle open_entry(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition,
                         DWORD flags, DWORD& failed,
                         std::chrono::steady_clock::time_point give_up =
                             std::chrono::steady_clock::now() + held_entry_wait);

// Holds the folder at `path`. A reparse point there is followed with
// `follow`, and refused as file_refusal::link without. No handle, with
// `error` clear, when nothing is there.
unique_handle hold_folder(const std::wstring& path, bool follow, std::error_code& error);

// Why the entry open as `file` (never through a reparse point) is no regular
// file, or nothing when it is one; `information` receives what the system
// tells of it.
std::error_code file_refusal_of(HANDLE file, BY_HANDLE_FILE_INFORMATION& information);

// Puts the entries of the folder at `path` on storage, as far as Windows
// lets a program ask for that; a failure is not reported.
void flush_folder(const std::wstring& path);

}  // namespace platform::windows
