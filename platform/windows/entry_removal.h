// Removing one entry of a folder on a handle that holds the entry itself, so
// that a link goes and never what it names, and a read-only file goes as it
// would on POSIX.
//
//   if (const std::error_code failed = windows::remove_entry(path); failed) { report it; }
//
// `path` is the full path of the entry, in a form CreateFileW opens. Used
// only by the Windows layer (platform/directory.h).
#pragma once

#include <string>
#include <system_error>

namespace platform::windows {

// Removes the file or link at `path`: judged and deleted on one handle
// opened without following a reparse point, so that whatever takes the name
// meanwhile is left alone. A folder is refused with ERROR_ACCESS_DENIED, as
// DeleteFileW refuses one; nothing there is the system's "no such file". A
// read-only file has the attribute cleared on that handle first, and given
// back when it still cannot go. Where the system follows a link even so
// (wine follows a host's symbolic links on every open), the entry is refused
// as file_refusal::link and nothing is removed.
std::error_code remove_entry(const std::wstring& path);

// Removes the reparse point at `path` itself (a junction, a symbolic link to
// a folder or a file), as remove_entry judges one; returns whether it did.
// Nothing that is not a link on the handle is touched.
bool remove_link(const std::wstring& path);

}  // namespace platform::windows
