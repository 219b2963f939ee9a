// An exclusive lock on a file, held for the lifetime of a `file_lock` object,
// across processes. It is taken on an entry of a held folder, with a bound
// on the wait (platform/directory.h):
//
//   std::error_code error;
//   auto lock = registration_folder.lock("listener.lock", std::chrono::seconds(1), error);
//   if (!lock) { report error; }
//   ... check and change what the lock guards ...
//   // released when `lock` goes out of scope
//
// Meant for short critical sections between cooperating processes (check and
// register, for instance). The lock is advisory: it keeps out only those who
// take it too. The operating system releases it when the holder ends, however
// it ends, so a crashed holder never leaves it stuck.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/file_identity.h"
#include "platform/owned_handle.h"

namespace platform {

class file_lock {
public:
    // Move-only; destroying the holder releases the lock and closes the file.

    // Which file the lock is held on (POSIX: its device and inode), to be
    // compared with what its name leads to now (directory::identity_of). No
    // result when the system cannot tell.
    std::optional<file_identity> identity() const;

private:
    friend class directory;
    // Releases the lock held on `handle` and closes it.
    static void release(std::intptr_t handle) noexcept;
    explicit file_lock(std::intptr_t handle) noexcept : handle_(handle) {}

    // POSIX: the file descriptor; Windows: the HANDLE.
    owned_handle<std::intptr_t, -1, &file_lock::release> handle_;
};

}  // namespace platform
