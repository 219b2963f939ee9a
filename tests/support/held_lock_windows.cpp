#include "held_lock.h"

#include <windows.h>

#include "platform/windows/unique_handle.h"

namespace handoff_integration {

std::optional<held_lock> held_lock::acquire(const std::filesystem::path& path,
                                            std::error_code& error) {
    error.clear();
    // Shared with everyone, as murl opens a lock file: the lock, not the
    // sharing, keeps others out.
    platform::windows::unique_handle file(
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error.assign(static_cast<int>(::GetLastError()), std::system_category());
        return std::nullopt;
    }
    // The whole possible range, as murl locks.
    OVERLAPPED whole_file{};
    if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file)) {
        error.assign(static_cast<int>(::GetLastError()), std::system_category());
        return std::nullopt;
    }
    return held_lock(platform::windows::as_value(file.release()));
}

void held_lock::release(std::intptr_t handle) noexcept {
    const platform::windows::unique_handle file(platform::windows::as_handle(handle));
    OVERLAPPED whole_file{};
    ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &whole_file);
}

}  // namespace handoff_integration
