// The forms of a Windows path that the Windows layer opens: a long path in
// extended-length form, a held folder's own final path, and the path of one
// entry below it. Every GetFullPathNameW and GetFinalPathNameByHandleW of
// the layer goes through here.
//
//   auto path = windows::entry_path(folder, folder_path, "1.msg", error);
//   if (!path) { return error; }   // not one plain component
//   ::CreateFileW(path->c_str(), ...);
#pragma once

#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform::windows {

// Paths of this many UTF-16 units or more may exceed what the plain Win32 path
// forms can open, so they go through the extended-length form.
inline constexpr std::size_t long_path_threshold = 247;

// GetFullPathNameW of `path`: the full path that the system makes of it
// against the current directory and drive. No result when it fails.
std::optional<std::wstring> full_path_name(const std::wstring& path);

// GetFinalPathNameByHandleW of the entry open as `entry`, in its
// extended-length form. No result when the system cannot tell (a volume
// without a drive letter, say).
std::optional<std::wstring> final_path_name(HANDLE entry);

// `full`, a full path, in extended-length form (`\\?\C:\x`,
// `\\?\UNC\server\share\x`); one already in extended-length or device form
// (`\\.\`) is returned as it is.
std::wstring extended_length_form(std::wstring full);

// `path`, absolute, in a form CreateFileW opens whatever its length: as it
// is when short or already extended-length, otherwise in extended-length
// form (as it is when the system cannot make it full).
std::wstring openable_form(const std::filesystem::path& path);

// The path by which the entries of the folder held by `folder` are reached,
// ending in a separator: the folder's own final path, so that neither a link
// on the way that changed since the folder was opened nor the length of the
// path can lead elsewhere; the openable form of `fallback` (the path it was
// opened by) when the system cannot tell.
std::wstring reach_path(HANDLE folder, const std::filesystem::path& fallback);

// The path that reaches `name` in the folder held by `folder` (opened by
// `folder_path`); no result, with ERROR_INVALID_NAME in `error`, for a name
// that is not one plain component in UTF-8: empty, "." or "..", or holding a
// separator, a NUL or ':' (which names a stream of a file on NTFS).
std::optional<std::wstring> entry_path(HANDLE folder, const std::filesystem::path& folder_path,
                                       std::string_view name, std::error_code& error);

}  // namespace platform::windows
