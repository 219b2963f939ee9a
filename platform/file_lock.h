// An exclusive lock on a file, held for the lifetime of a `file_lock` object,
// across processes.
//
//   std::error_code error;
//   auto lock = platform::file_lock::acquire(registration_dir / ".lock", error);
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
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/file_identity.h"
#include "platform/owned_handle.h"

namespace platform {

class file_lock {
public:
    // Opens (creating it if needed, empty) the file at `path` and waits,
    // without a time limit, until this process holds the exclusive lock on it
    // (POSIX flock; Windows LockFileEx over the whole file). The directory must
    // exist. On POSIX a symbolic link at `path` is refused (ELOOP), so that
    // no link planted there makes a file elsewhere. When the file cannot be
    // opened or locked, sets `error` and returns no result. The file is left
    // in place after release: removing a lock file while others may wait on
    // it would let two holders in at once.
    static std::optional<file_lock> acquire(const std::filesystem::path& path,
                                            std::error_code& error);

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
