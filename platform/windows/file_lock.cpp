#include "platform/file_lock.h"

#include <windows.h>

#include "platform/windows/unique_handle.h"

namespace platform {

std::optional<file_lock> file_lock::acquire(const std::filesystem::path& path,
                                            std::error_code& error) {
    error.clear();
    windows::unique_handle file(
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error.assign(static_cast<int>(::GetLastError()), std::system_category());
        return std::nullopt;
    }
    // The whole possible range, so that the lock does not depend on the size.
    OVERLAPPED whole_file{};
    if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file)) {
        error.assign(static_cast<int>(::GetLastError()), std::system_category());
        return std::nullopt;
    }
    return file_lock(windows::as_value(file.release()));
}

void file_lock::release(std::intptr_t handle) noexcept {
    // Unlocked before the handle closes: the system releases the locks of a
    // closed handle only when it gets round to it.
    const windows::unique_handle file(windows::as_handle(handle));
    OVERLAPPED whole_file{};
    ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &whole_file);
}

}  // namespace platform
