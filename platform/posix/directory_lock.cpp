// The locks of platform/directory.h on POSIX: flock on a lock file that is
// opened, or made 0600, through no link, and judged on its descriptor before
// anything is changed.
#include "platform/directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/posix/entry_at.h"
#include "platform/posix/unique_fd.h"

namespace platform {
namespace {

constexpr auto lock_retry_interval = std::chrono::milliseconds(10);

}  // namespace

std::optional<file_lock> directory::lock(std::string_view name, std::chrono::milliseconds wait,
                                         std::error_code& error) const {
    error.clear();
    const std::string entry = posix::c_name(name);
    posix::unique_fd file(::openat(posix::fd_of(handle_.get()), entry.c_str(),
                                   O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                   posix::private_file));
    if (!file) {
        const int failed = errno;
        error = failed == ENXIO ? make_error_code(file_refusal::not_regular_file)
                                : posix::open_refusal(posix::fd_of(handle_.get()), entry, failed);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        error = posix::last_error();
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = file_refusal::not_regular_file;
        return std::nullopt;
    }
    // Judged before anything is changed: a second name is a hard link that
    // someone planted to a file elsewhere (whose mode would be changed
    // below), and another user's lock file, or one that others may write, is
    // theirs to hold against this user's murl.
    if (status.st_nlink != 1) {
        error = file_refusal::linked;
        return std::nullopt;
    }
    if (status.st_uid != ::geteuid()) {
        error = file_refusal::not_owned;
        return std::nullopt;
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = file_refusal::writable_by_others;
        return std::nullopt;
    }
    // The umask may have taken bits away from a lock file made here: without
    // its owner's write bit, it could not be opened again.
    if ((status.st_mode & 07777) != posix::private_file &&
        ::fchmod(file.get(), posix::private_file) != 0) {
        error = posix::last_error();
        return std::nullopt;
    }
    // flock, not fcntl locks: fcntl locks belong to the process and are
    // dropped when any descriptor of the file is closed, flock locks to this
    // descriptor. Tried without waiting, so that a holder that never lets go
    // (another user's process, say) cannot hold this one for ever.
    const auto give_up = std::chrono::steady_clock::now() + wait;
    while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= give_up) {
            error = errno == EWOULDBLOCK
                        ? std::make_error_code(std::errc::resource_unavailable_try_again)
                        : posix::last_error();
            return std::nullopt;
        }
        std::this_thread::sleep_for(lock_retry_interval);
    }
    return file_lock(file.release());
}

bool directory::is_locked(std::string_view name, std::error_code& error) const {
    error.clear();
    const std::string entry = posix::c_name(name);
    // Read only and never created: a look leaves the folder as it was.
    posix::unique_fd file(::openat(posix::fd_of(handle_.get()), entry.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
        const int failed = errno;
        if (failed == ENXIO) {
            error = file_refusal::not_regular_file;
        } else if (failed != ENOENT) {
            error = posix::open_refusal(posix::fd_of(handle_.get()), entry, failed);
        }
        return false;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        error = posix::last_error();
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = file_refusal::not_regular_file;
        return false;
    }
    // Shared, so that two lookers never take each other for the holder; the
    // lock goes with the descriptor when it closes.
    while (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return true;
        }
        if (errno != EINTR) {
            error = posix::last_error();
            return false;
        }
    }
    return false;
}

}  // namespace platform
