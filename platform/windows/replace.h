// Renaming an entry over another on Windows, for the Windows layer's
// directory::rename: with the system's POSIX semantics where it offers them,
// and where it does not (FAT, a network share, wine), the classic replace,
// with a held target moved out of the way first.
//
//   DWORD failed = windows::replace(moving.get(), target_path);  // 0: done
#pragma once

#include <windows.h>

#include <string>

namespace platform::windows {

// Renames the entry open as `moving` (with DELETE access, never through a
// reparse point) to the full path `target`, replacing a file there in one
// step; a folder at `target` is not replaced. Readers of the replaced file
// (who share deletion) keep reading it. Where only the classic replace is
// offered, a file that anyone holds open is first renamed aside to a hidden
// `.<name>.<pid>-0-<16 hex digits>.tmp` in its folder and deleted there (it
// goes once its last reader closes it); a holder that shares no deletion is
// waited for for held_entry_wait. Returns the system's error, 0 on success.
DWORD replace(HANDLE moving, const std::wstring& target);

}  // namespace platform::windows
