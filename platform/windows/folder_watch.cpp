#include "platform/folder_watch.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/unique_handle.h"

namespace platform {

std::optional<folder_watch> folder_watch::start(const directory& folder) noexcept {
    // The folder is held open without sharing deletion (platform::directory),
    // so its path names the folder that was opened for as long as it is held.
    const HANDLE change = ::FindFirstChangeNotificationW(
        folder.path().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
    if (change == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    return folder_watch(windows::as_value(change));
}

void folder_watch::close_handle(std::intptr_t handle) noexcept {
    ::FindCloseChangeNotification(windows::as_handle(handle));
}

bool folder_watch::wait_until(std::chrono::steady_clock::time_point until) noexcept {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    const auto wait = static_cast<DWORD>(std::clamp<std::int64_t>(left.count(), 0, 0x7FFFFFFF));
    if (::WaitForSingleObject(windows::as_handle(handle_.get()), wait) != WAIT_OBJECT_0) {
        return false;
    }
    // Ready for the next change; one that came meanwhile signals again.
    ::FindNextChangeNotification(windows::as_handle(handle_.get()));
    return true;
}

}  // namespace platform
