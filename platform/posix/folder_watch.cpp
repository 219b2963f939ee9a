#include "platform/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/posix/unique_fd.h"

namespace platform {

std::optional<folder_watch> folder_watch::start(const directory& folder) noexcept {
    posix::unique_fd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch) {
        return std::nullopt;
    }
    // The folder is named through its open handle, so the watch is on the
    // folder that was opened, whatever its path means by now.
    const std::string handle_path = "/proc/self/fd/" + std::to_string(folder.handle_.get());
    // The folder's own removal or move wakes the waiter too: its name may
    // lead to a new folder by then, which the caller opens and watches.
    if (::inotify_add_watch(
            watch.get(), handle_path.c_str(),
            IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        return std::nullopt;
    }
    return folder_watch(watch.release());
}

bool folder_watch::watch_removals_in(const directory& parent) noexcept {
    const std::string handle_path = "/proc/self/fd/" + std::to_string(parent.handle_.get());
    return ::inotify_add_watch(static_cast<int>(handle_.get()), handle_path.c_str(),
                               IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR) >= 0;
}

void folder_watch::close_handle(std::intptr_t handle) noexcept {
    posix::close_descriptor(static_cast<int>(handle));
}

bool folder_watch::wait_until(std::chrono::steady_clock::time_point until) noexcept {
    const int fd = static_cast<int>(handle_.get());
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        const int woken =
            ::poll(&ready, 1, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000)));
        if (woken < 0 && errno == EINTR) {
            continue;
        }
        if (woken <= 0) {
            if (woken == 0 && std::chrono::steady_clock::now() < until) {
                continue;  // a wait longer than poll takes at once
            }
            return false;
        }
        // Drain every event: what they say does not matter, only that the
        // folder may have changed.
        alignas(inotify_event) char events[4096];
        while (::read(fd, events, sizeof events) > 0) {
        }
        return true;
    }
}

}  // namespace platform
