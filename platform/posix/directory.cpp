#include "platform/directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "platform/posix/regular_file.h"
#include "platform/posix/unique_fd.h"

namespace platform {
namespace {

constexpr mode_t private_folder = 0700;
constexpr mode_t private_file = 0600;
constexpr auto lock_retry_interval = std::chrono::milliseconds(10);

std::error_code last_error() {
    return {errno, std::generic_category()};
}

int fd_of(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// `name` as a C string; names are single components without NUL.
std::string c_name(std::string_view name) {
    return std::string(name);
}

int sync(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

int write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

entry_kind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) {
        return entry_kind::regular;
    }
    if (S_ISDIR(mode)) {
        return entry_kind::directory;
    }
    if (S_ISLNK(mode)) {
        return entry_kind::link;
    }
    return entry_kind::other;
}

// Why opening `name` in `dir` with O_NOFOLLOW failed with `failed`: a link
// there is file_refusal::link, whatever the system said (ELOOP, or ENOTDIR
// with O_DIRECTORY); anything else is the system's error.
std::error_code open_refusal(int dir, const std::string& name, int failed) {
    struct stat status {};
    if (::fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
        return file_refusal::link;
    }
    return {failed, std::generic_category()};
}

}  // namespace

std::optional<directory> directory::open(const std::filesystem::path& path,
                                         std::error_code& error) {
    error.clear();
    posix::unique_fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        if (errno != ENOENT) {
            error = last_error();
        }
        return std::nullopt;
    }
    return directory(dir.release(), path);
}

void directory::close_handle(std::intptr_t handle) noexcept {
    posix::close_descriptor(fd_of(handle));
}

std::filesystem::path directory::path_of(std::string_view name) const {
    return path_ / std::filesystem::path(c_name(name));
}

entry_kind directory::kind_of(std::string_view name, std::error_code& error) const {
    error.clear();
    struct stat status {};
    if (::fstatat(fd_of(handle_.get()), c_name(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            error = last_error();
        }
        return entry_kind::missing;
    }
    return kind_of_mode(status.st_mode);
}

std::vector<std::string> directory::entry_names(std::error_code& error) const {
    std::vector<std::string> names;
    for_each_entry([&](std::string_view name, entry_kind) { names.emplace_back(name); }, error);
    if (error) {
        names.clear();
        return names;
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<directory> directory::open_folder(std::string_view name,
                                                std::error_code& error) const {
    error.clear();
    const std::string entry = c_name(name);
    posix::unique_fd dir(::openat(fd_of(handle_.get()), entry.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
        const int failed = errno;
        if (failed != ENOENT) {
            error = open_refusal(fd_of(handle_.get()), entry, failed);
        }
        return std::nullopt;
    }
    return directory(dir.release(), path_of(name));
}

std::optional<directory> directory::make_folder(std::string_view name,
                                                std::error_code& error) const {
    const std::string entry = c_name(name);
    bool made = false;
    if (::mkdirat(fd_of(handle_.get()), entry.c_str(), private_folder) == 0) {
        made = true;
    } else if (errno != EEXIST) {
        error = last_error();
        return std::nullopt;
    }
    auto folder = open_folder(name, error);
    if (!folder) {
        if (!error) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return std::nullopt;
    }
    if (made) {
        // The umask may have taken bits away; the folder is the user's alone.
        if (::fchmod(fd_of(folder->handle_.get()), private_folder) != 0) {
            error = last_error();
            return std::nullopt;
        }
        if (const int failed = sync(fd_of(handle_.get())); failed != 0) {
            error.assign(failed, std::generic_category());
            return std::nullopt;
        }
    }
    return folder;
}

std::optional<readable_file> directory::open_file(std::string_view name, std::uint64_t max_bytes,
                                                  std::error_code& error,
                                                  std::chrono::steady_clock::time_point) const {
    error.clear();
    const std::string entry = c_name(name);
    // O_NONBLOCK: a FIFO with no writer cannot hold the open; O_NOCTTY: a
    // terminal does not become this process's own.
    posix::unique_fd file(::openat(fd_of(handle_.get()), entry.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
        const int failed = errno;
        if (failed == ENXIO) {
            error = file_refusal::not_regular_file;  // a socket, a device with nothing behind it
        } else if (failed != ENOENT) {
            error = open_refusal(fd_of(handle_.get()), entry, failed);
        }
        return std::nullopt;
    }
    const auto size = posix::regular_file_size(file.get(), error);
    if (!size) {
        return std::nullopt;
    }
    return readable_file::adopt(file.release(), *size, max_bytes, error);
}

std::error_code directory::create_new_file(std::string_view name, std::string_view content,
                                           flush flushed) const {
    const std::string entry = c_name(name);
    posix::unique_fd file(::openat(fd_of(handle_.get()), entry.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   private_file));
    if (!file) {
        return last_error();
    }
    int failed = ::fchmod(file.get(), private_file) == 0 ? 0 : errno;
    if (failed == 0) {
        failed = write_all(file.get(), content);
    }
    if (failed == 0 && flushed == flush::yes) {
        failed = sync(file.get());
    }
    // close reports what a network file system could not write back.
    if (::close(file.release()) != 0 && failed == 0 && errno != EINTR) {
        failed = errno;
    }
    if (failed != 0) {
        ::unlinkat(fd_of(handle_.get()), entry.c_str(), 0);
        return {failed, std::generic_category()};
    }
    return {};
}

std::error_code directory::rename(std::string_view from, std::string_view to, flush flushed) const {
    if (::renameat(fd_of(handle_.get()), c_name(from).c_str(), fd_of(handle_.get()),
                   c_name(to).c_str()) != 0) {
        return last_error();
    }
    // The rename is a change of the folder: on storage once the folder is.
    if (flushed == flush::yes) {
        if (const int failed = sync(fd_of(handle_.get())); failed != 0) {
            return {failed, std::generic_category()};
        }
    }
    return {};
}

std::error_code directory::move_to(std::string_view from, const directory& target,
                                   std::string_view to) const {
    const std::string source = c_name(from);
    const std::string destination = c_name(to);
#if defined(RENAME_NOREPLACE)
    if (::renameat2(fd_of(handle_.get()), source.c_str(), fd_of(target.handle_.get()),
                    destination.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    if (errno != EINVAL) {
        return last_error();
    }
    // A file system that cannot refuse to replace: look first.
#endif
    struct stat status {};
    if (::fstatat(fd_of(target.handle_.get()), destination.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
        0) {
        return std::make_error_code(std::errc::file_exists);
    }
    if (::renameat(fd_of(handle_.get()), source.c_str(), fd_of(target.handle_.get()),
                   destination.c_str()) != 0) {
        return last_error();
    }
    return {};
}

std::error_code directory::remove_file(std::string_view name) const {
    if (::unlinkat(fd_of(handle_.get()), c_name(name).c_str(), 0) != 0) {
        return last_error();
    }
    return {};
}

std::error_code directory::remove_empty_folder(std::string_view name) const {
    if (::unlinkat(fd_of(handle_.get()), c_name(name).c_str(), AT_REMOVEDIR) != 0) {
        return last_error();
    }
    return {};
}

std::optional<file_lock> directory::lock(std::string_view name, std::chrono::milliseconds wait,
                                         std::error_code& error) const {
    error.clear();
    const std::string entry = c_name(name);
    posix::unique_fd file(::openat(fd_of(handle_.get()), entry.c_str(),
                                   O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                   private_file));
    if (!file) {
        const int failed = errno;
        error = failed == ENXIO ? make_error_code(file_refusal::not_regular_file)
                                : open_refusal(fd_of(handle_.get()), entry, failed);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        error = last_error();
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
    if ((status.st_mode & 07777) != private_file && ::fchmod(file.get(), private_file) != 0) {
        error = last_error();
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
                        : last_error();
            return std::nullopt;
        }
        std::this_thread::sleep_for(lock_retry_interval);
    }
    return file_lock(file.release());
}

bool directory::is_locked(std::string_view name, std::error_code& error) const {
    error.clear();
    const std::string entry = c_name(name);
    // Read only and never created: a look leaves the folder as it was.
    posix::unique_fd file(::openat(fd_of(handle_.get()), entry.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
        const int failed = errno;
        if (failed == ENXIO) {
            error = file_refusal::not_regular_file;
        } else if (failed != ENOENT) {
            error = open_refusal(fd_of(handle_.get()), entry, failed);
        }
        return false;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        error = last_error();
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
            error = last_error();
            return false;
        }
    }
    return false;
}

std::optional<std::chrono::system_clock::time_point> directory::modification_time(
    std::string_view name, std::error_code& error) const {
    error.clear();
    struct stat status {};
    if (::fstatat(fd_of(handle_.get()), c_name(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            error = last_error();
        }
        return std::nullopt;
    }
    const auto since_epoch = std::chrono::seconds(status.st_mtim.tv_sec) +
                             std::chrono::nanoseconds(status.st_mtim.tv_nsec);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
}

}  // namespace platform
