// The locks of platform/directory.h on Windows: LockFileEx over the whole
// possible range of a lock file that is opened, never created through a
// reparse point, and judged on its handle.
#include "platform/directory.h"

#include <windows.h>

#include <thread>

#include "platform/windows/entry_open.h"
#include "platform/windows/path_forms.h"

namespace platform {

std::optional<file_lock> directory::lock(std::string_view name, std::chrono::milliseconds wait,
                                         std::error_code& error) const {
    error.clear();
    const auto path = windows::entry_path(windows::as_handle(handle_.get()), path_, name, error);
    if (!path) {
        return std::nullopt;
    }
    // Shared with everyone: the lock, not the sharing, keeps others out.
    // Backup semantics let a folder there be opened, and refused on the
    // handle. A file that another process holds without sharing it is waited
    // for like a held lock.
    const auto give_up = std::chrono::steady_clock::now() + wait;
    DWORD failed = 0;
    windows::unique_handle file = windows::open_entry(
        *path, GENERIC_READ | GENERIC_WRITE, windows::all_sharing, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, failed,
        give_up);
    if (!file) {
        // Held without sharing is no lock: is_locked reads it the same way.
        error = failed == ERROR_SHARING_VIOLATION
                    ? make_error_code(file_refusal::held_without_sharing)
                    : windows::system_error(failed);
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (error = windows::file_refusal_of(file.get(), information); error) {
        return std::nullopt;
    }
    // Tried without waiting, so that a holder that never lets go cannot hold
    // this one for ever. The whole possible range, so that the lock does not
    // depend on the size.
    for (;;) {
        OVERLAPPED whole_file{};
        if (::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                         MAXDWORD, MAXDWORD, &whole_file)) {
            return file_lock(windows::as_value(file.release()));
        }
        const DWORD refused = ::GetLastError();
        if (refused != ERROR_LOCK_VIOLATION) {
            error = windows::system_error(refused);
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            error = std::make_error_code(std::errc::resource_unavailable_try_again);
            return std::nullopt;
        }
        std::this_thread::sleep_for(windows::held_entry_retry);
    }
}

bool directory::is_locked(std::string_view name, std::error_code& error) const {
    error.clear();
    const auto path = windows::entry_path(windows::as_handle(handle_.get()), path_, name, error);
    if (!path) {
        return false;
    }
    // Opened as lock opens it, but only for reading and never created.
    DWORD failed = 0;
    const windows::unique_handle file = windows::open_entry(
        *path, GENERIC_READ, windows::all_sharing, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, failed);
    if (!file) {
        if (failed == ERROR_SHARING_VIOLATION) {
            error = file_refusal::held_without_sharing;
        } else if (!windows::names_nothing(failed)) {
            error = windows::system_error(failed);
        }
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (error = windows::file_refusal_of(file.get(), information); error) {
        return false;
    }
    // A shared lock over the range lock takes: refused while anyone holds the
    // exclusive one, granted beside other lookers'.
    OVERLAPPED whole_file{};
    if (::LockFileEx(file.get(), LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole_file)) {
        OVERLAPPED same_range{};
        ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &same_range);
        return false;
    }
    const DWORD refused = ::GetLastError();
    if (refused == ERROR_LOCK_VIOLATION) {
        return true;
    }
    error = windows::system_error(refused);
    return false;
}

}  // namespace platform
