#include "platform/readable_file.h"

#include <windows.h>

#include "platform/windows/entry_open.h"
#include "platform/windows/read_all.h"

namespace platform {

std::optional<readable_file> readable_file::open(const std::filesystem::path& path,
                                                 std::uint64_t max_bytes, std::error_code& error) {
    error.clear();
    // Another process may hold the file without sharing it; such holds last
    // a moment (a rename that has not let go yet, say): held_entry_wait.
    DWORD failed = 0;
    windows::unique_handle file =
        windows::open_entry(path.native(), GENERIC_READ, windows::all_sharing, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, failed);
    if (!file) {
        if (windows::names_nothing(failed)) {
            return std::nullopt;
        }
        error = windows::system_error(failed);
        // A directory cannot be opened as a file at all.
        if (failed == ERROR_ACCESS_DENIED) {
            const DWORD attributes = ::GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && windows::is_folder(attributes)) {
                error = file_refusal::not_regular_file;
            }
        }
        return std::nullopt;
    }
    // A console, a pipe, a device such as NUL.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        error = file_refusal::not_regular_file;
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.get(), &information)) {
        error = windows::last_error();
        return std::nullopt;
    }
    if (windows::is_folder(information.dwFileAttributes)) {
        error = file_refusal::not_regular_file;
        return std::nullopt;
    }
    return readable_file::adopt(windows::as_value(file.release()), windows::size_of(information),
                                max_bytes, error);
}

void readable_file::close_handle(std::intptr_t handle) noexcept {
    windows::close_kernel_handle(windows::as_handle(handle));
}

std::size_t readable_file::read(char* buffer, std::size_t capacity, std::error_code& error) const {
    return windows::read_some(windows::as_handle(handle_.get()), buffer, capacity, error);
}

void readable_file::rewind(std::error_code& error) const {
    error.clear();
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(windows::as_handle(handle_.get()), start, nullptr, FILE_BEGIN)) {
        error = windows::last_error();
    }
}

}  // namespace platform
