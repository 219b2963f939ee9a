#include "platform/file_read.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

#include "platform/windows/read_all.h"
#include "platform/windows/unique_handle.h"

namespace platform {
namespace {

constexpr auto sharing_retry_interval = std::chrono::milliseconds(10);
constexpr auto sharing_retry_limit = std::chrono::milliseconds(500);

// What the C runtime's own file opening counts as nothing being there.
bool names_nothing(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
           code == ERROR_INVALID_DRIVE || code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
}

std::error_code system_error(DWORD code) {
    return {static_cast<int>(code), std::system_category()};
}

// Opens `path` for reading, waiting out a moment's sharing violation. No
// handle, with `error` clear, when nothing is there.
windows::unique_handle open_for_reading(const std::filesystem::path& path, std::error_code& error) {
    const auto give_up = std::chrono::steady_clock::now() + sharing_retry_limit;
    windows::unique_handle file;
    for (;;) {
        // Shared with writers and with deletion, so that reading keeps no
        // one from writing, replacing or removing the file.
        file.reset(::CreateFileW(path.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
            return file;
        }
        const DWORD code = ::GetLastError();
        if (names_nothing(code)) {
            return file;
        }
        // Another process holds the file without sharing it; such holds last
        // a moment (a rename that has not let go yet, say).
        if (code != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= give_up) {
            error = system_error(code);
            return file;
        }
        std::this_thread::sleep_for(sharing_retry_interval);
    }
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::size_t max_bytes, std::error_code& error) {
    error.clear();
    const windows::unique_handle file = open_for_reading(path, error);
    if (!file) {
        // A directory cannot be opened as a file at all.
        if (error == system_error(ERROR_ACCESS_DENIED)) {
            const DWORD attributes = ::GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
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
        error = system_error(::GetLastError());
        return std::nullopt;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = file_refusal::not_regular_file;
        return std::nullopt;
    }
    const std::uint64_t size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (size > max_bytes) {
        error = file_refusal::too_large;
        return std::nullopt;
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(size));
    // One byte past the limit tells a file that grew since it was measured.
    const std::size_t most =
        max_bytes == std::numeric_limits<std::size_t>::max() ? max_bytes : max_bytes + 1;
    if (const DWORD failed = windows::read_all(file.get(), content, most); failed != 0) {
        error = system_error(failed);
        return std::nullopt;
    }
    if (content.size() > max_bytes) {
        error = file_refusal::too_large;
        return std::nullopt;
    }
    return content;
}

}  // namespace platform
