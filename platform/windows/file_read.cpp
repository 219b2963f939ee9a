#include "platform/file_read.h"

#include <windows.h>

#include <chrono>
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

}  // namespace

std::optional<std::string> read_file(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    const auto give_up = std::chrono::steady_clock::now() + sharing_retry_limit;
    windows::unique_handle file;
    for (;;) {
        // The same sharing as the C runtime's fopen, so that a reader keeps
        // out no one that a reader kept out before.
        file.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
            break;
        }
        const DWORD code = ::GetLastError();
        if (names_nothing(code)) {
            return std::nullopt;
        }
        // Another process holds the file without sharing it; such holds last
        // a moment (a rename that has not let go yet, say).
        if (code != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= give_up) {
            error = system_error(code);
            return std::nullopt;
        }
        std::this_thread::sleep_for(sharing_retry_interval);
    }

    std::string content;
    if (const DWORD failed = windows::read_all(file.get(), content); failed != 0) {
        error = system_error(failed);
        return std::nullopt;
    }
    return content;
}

}  // namespace platform
