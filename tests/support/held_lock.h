// A lock held on a file from a test, as another program holding it would:
// the exclusive lock murl's listeners take (POSIX flock, Windows LockFileEx
// over the whole file), on a file made or opened at any path.
//
//   std::error_code error;
//   auto held = handoff_integration::held_lock::acquire(registration / "listener.lock", error);
//   ASSERT_TRUE(held) << error.message();
//   ... murl finds the lock held ...
//   // released when `held` goes out of scope
//
// Not for product code: it creates the file 0644 on POSIX, as another user's
// program might, and waits without a time limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/owned_handle.h"

namespace handoff_integration {

class held_lock {
public:
    // Opens (creating it if needed, empty) the file at `path` and waits,
    // without a time limit, until this process holds the exclusive lock on
    // it. The directory must exist. On POSIX a symbolic link at `path` is
    // refused (ELOOP). When the file cannot be opened or locked, sets `error`
    // and returns no result. The file is left in place after release.
    static std::optional<held_lock> acquire(const std::filesystem::path& path,
                                            std::error_code& error);

    // Move-only; destroying the holder releases the lock and closes the file.

private:
    // Releases the lock held on `handle` and closes it.
    static void release(std::intptr_t handle) noexcept;
    explicit held_lock(std::intptr_t handle) noexcept : handle_(handle) {}

    // POSIX: the file descriptor; Windows: the HANDLE.
    platform::owned_handle<std::intptr_t, -1, &held_lock::release> handle_;
};

}  // namespace handoff_integration
