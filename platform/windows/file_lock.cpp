#include "platform/file_lock.h"

#include <windows.h>

namespace platform {
namespace {

HANDLE as_handle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

}  // namespace

std::optional<file_lock> file_lock::acquire(const std::filesystem::path& path,
                                            std::error_code& error) {
    error.clear();
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error.assign(static_cast<int>(::GetLastError()), std::system_category());
        return std::nullopt;
    }
    // The whole possible range, so that the lock does not depend on the size.
    OVERLAPPED whole_file{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file)) {
        error.assign(static_cast<int>(::GetLastError()), std::system_category());
        ::CloseHandle(file);
        return std::nullopt;
    }
    return file_lock(reinterpret_cast<std::intptr_t>(file));
}

void file_lock::release() noexcept {
    if (handle_ != -1) {
        OVERLAPPED whole_file{};
        ::UnlockFileEx(as_handle(handle_), 0, MAXDWORD, MAXDWORD, &whole_file);
        ::CloseHandle(as_handle(handle_));
        handle_ = -1;
    }
}

}  // namespace platform
