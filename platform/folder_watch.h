// Waiting for entries to arrive in a folder, instead of looking on a timer.
//
//   auto watch = platform::folder_watch::start(inbox_folder);   // none: look on a timer
//   while (...) {
//       look into the folder;
//       if (watch) { watch->wait_until(next_look); } else { sleep a little; }
//   }
//
// A wake-up says only that something may have changed: the caller looks into
// the folder itself, every time, and decides from what it finds. A change
// that happens before the watch starts, or between a look and the next wait,
// is not lost: it is still pending when wait_until is called. Wake-ups may be
// spurious, and on a file system that reports nothing (some network file
// systems) none come at all, so a caller still looks now and then (a safety
// look) even while it waits.
//
// Linux: inotify on the folder's open handle (entries renamed into it, files
// closed after writing, and the folder's own removal or move, after which
// its name may lead to another folder). Windows: a change notification on the
// folder (names and writes), which its held handle keeps naming the same
// folder. One watch per waiter; not for use from several threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/directory.h"
#include "platform/owned_handle.h"

namespace platform {

class folder_watch {
public:
    // Starts watching `folder`. No result when the system cannot watch it
    // (no notification for this file system, the limit of watches reached);
    // the caller then looks on a timer. Never throws.
    static std::optional<folder_watch> start(const directory& folder) noexcept;

    // Move-only; destroying the watch stops it.

    // Also wakes the waiter when an entry of `parent` (the folder that holds
    // the watched one, say) is removed or moved away: a removed folder that
    // someone still holds open (this watch's own folder) says nothing of its
    // own until its last holder lets go. Returns false when the system
    // cannot: the caller's safety look finds the removal then. Windows holds
    // a watched folder so that it can be neither removed nor moved, and
    // always returns false. Never throws.
    bool watch_removals_in(const directory& parent) noexcept;

    // Waits until the folder may have changed since the last wait (or since
    // start), or `until` passes. Returns true when a change woke it. Never
    // throws; a watch that fails while waiting returns at once, false.
    bool wait_until(std::chrono::steady_clock::time_point until) noexcept;

private:
    // Linux: closes the inotify descriptor; Windows: the change notification.
    static void close_handle(std::intptr_t handle) noexcept;
    explicit folder_watch(std::intptr_t handle) noexcept : handle_(handle) {}

    // Linux: the inotify descriptor; Windows: the change notification HANDLE.
    owned_handle<std::intptr_t, -1, &folder_watch::close_handle> handle_;
};

}  // namespace platform
