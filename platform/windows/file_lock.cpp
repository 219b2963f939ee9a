#include "platform/file_lock.h"

#include <windows.h>

#include <utility>

#include "platform/windows/unique_handle.h"

namespace platform {
namespace {

HANDLE as_handle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

}  // namespace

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
    return file_lock(reinterpret_cast<std::intptr_t>(file.release()));
}

void file_lock::release() noexcept {
    if (handle_ != -1) {
        // Owned again here, so that the handle is closed however this ends.
        const windows::unique_handle file(as_handle(std::exchange(handle_, -1)));
        OVERLAPPED whole_file{};
        ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &whole_file);
    }
}

}  // namespace platform
