// platform::directory on POSIX: a folder's descriptor, and the *at calls
// with O_NOFOLLOW on the entries below it. The locks are in
// directory_lock.cpp, the ownership checks in directory_ownership.cpp.
#include "platform/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/posix/entry_at.h"
#include "platform/posix/regular_file.h"
#include "platform/posix/unique_fd.h"

namespace platform {
namespace {

using posix::c_name;
using posix::fd_of;
using posix::last_error;
using posix::open_refusal;
using posix::private_file;
using posix::private_folder;

// Returns 0 or the errno of the failure, as write_all does, so that create_new_file can carry one
// number through its steps. A signal that interrupts fsync is no failure: the call is made again.
int sync(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// One write may take less than it was given, so the view shrinks by what was taken: of 10 bytes
// with 4 written, the next turn offers the last 6. Empty content makes no call and succeeds.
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

// The mode must come from a stat that does not follow links, or a link would show as what it leads
// to. FIFOs, sockets and devices fall through to `other`.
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

}  // namespace

// Links in `path` are followed here; only the calls on entries below the folder refuse them. A
// folder that does not exist gives no result with `error` clear, so a caller must look at `error`
// to tell absence from failure.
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
    // release() leaves `dir` holding nothing, so the descriptor has one owner and is closed once.
    return directory(dir.release(), path);
}

void directory::close_handle(std::intptr_t handle) noexcept {
    posix::close_descriptor(fd_of(handle));
}

std::filesystem::path directory::path_of(std::string_view name) const {
    return path_ / std::filesystem::path(c_name(name));
}

// `missing` is returned for a failed look too; only an empty `error` means that the entry is
// really absent.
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
        // Names gathered before the failure are dropped, so that part of a folder is not taken for
        // all of it.
        names.clear();
        return names;
    }
    // The system lists entries in no fixed order. Sorting compares bytes, so `B` comes before `a`.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<directory> directory::open_folder(std::string_view name,
                                                std::error_code& error) const {
    error.clear();
    const std::string entry = c_name(name);
    // The lookup starts at the held descriptor, so it stays in this folder even if the folder's
    // path has come to name another. O_NOFOLLOW makes a link under `name` fail rather than lead
    // elsewhere.
    posix::unique_fd dir(::openat(fd_of(handle_.get()), entry.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
        // Saved at once, since later calls may overwrite errno.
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
    // EEXIST is accepted whatever holds the name; open_folder then refuses it if it is a file or a
    // link. `made` stays false in that case, so a folder that was there before keeps its mode.
    if (::mkdirat(fd_of(handle_.get()), entry.c_str(), private_folder) == 0) {
        made = true;
    } else if (errno != EEXIST) {
        error = last_error();
        return std::nullopt;
    }
    auto folder = open_folder(name, error);
    if (!folder) {
        // open_folder reports an absent entry without an error. Here the entry was present a
        // moment ago, so its disappearance becomes an error, and no result always comes with a
        // reason.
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
        // The new name is an entry of this folder, so this folder is synced, not the new one.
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
    // Asked of the open descriptor, not the name, so the answer belongs to the file just opened
    // even if the name is replaced meanwhile.
    const auto size = posix::regular_file_size(file.get(), error);
    if (!size) {
        return std::nullopt;
    }
    return readable_file::adopt(file.release(), *size, max_bytes, error);
}

std::error_code directory::create_new_file(std::string_view name, std::string_view content,
                                           flush flushed) const {
    const std::string entry = c_name(name);
    // O_EXCL fails if the name is taken, even by a link that leads nowhere.
    posix::unique_fd file(::openat(fd_of(handle_.get()), entry.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   private_file));
    // Returns before the clean-up below: whatever already has this name was not made here and must
    // not be removed.
    if (!file) {
        return last_error();
    }
    // `failed` keeps the first error; later steps are skipped once it is set, and close cannot
    // overwrite it.
    int failed = ::fchmod(file.get(), private_file) == 0 ? 0 : errno;
    if (failed == 0) {
        failed = write_all(file.get(), content);
    }
    // This covers the file, not its name in the folder; rename with flush::yes syncs the folder.
    if (failed == 0 && flushed == flush::yes) {
        failed = sync(file.get());
    }
    // close reports what a network file system could not write back.
    if (::close(file.release()) != 0 && failed == 0 && errno != EINTR) {
        failed = errno;
    }
    // A file that could not be completed is removed under its name, and the first error is the one
    // reported.
    if (failed != 0) {
        ::unlinkat(fd_of(handle_.get()), entry.c_str(), 0);
        return {failed, std::generic_category()};
    }
    return {};
}

// An existing file at `to` is replaced in one step, unlike in move_to.
std::error_code directory::rename(std::string_view from, std::string_view to, flush flushed) const {
    if (::renameat(fd_of(handle_.get()), c_name(from).c_str(), fd_of(handle_.get()),
                   c_name(to).c_str()) != 0) {
        return last_error();
    }
    // The rename is a change of the folder: on storage once the folder is.
    if (flushed == flush::yes) {
        // An error from here does not undo the rename: the entry already has its new name.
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
    // EINVAL is the answer where the flag is not supported. Other errors are final, such as EEXIST
    // for a taken name or EXDEV for a target on another file system.
    if (errno != EINVAL) {
        return last_error();
    }
    // A file system that cannot refuse to replace: look first.
#endif
    struct stat status {};
    // Success means the name is taken, even by a dangling link, since links are not followed.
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

// Removes a link itself, not its target, and fails on a folder. An absent entry is an error here,
// unlike in the lookups.
std::error_code directory::remove_file(std::string_view name) const {
    if (::unlinkat(fd_of(handle_.get()), c_name(name).c_str(), 0) != 0) {
        return last_error();
    }
    return {};
}

std::error_code directory::remove_empty_folder(std::string_view name) const {
    // AT_REMOVEDIR makes this an rmdir, which refuses a folder that still has entries.
    if (::unlinkat(fd_of(handle_.get()), c_name(name).c_str(), AT_REMOVEDIR) != 0) {
        return last_error();
    }
    return {};
}

// For a link this is the link's own time. An absent entry gives no result and no error.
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
    // The cast is needed where the clock is coarser than nanoseconds, and it cuts off the rest:
    // with a microsecond clock, 5 s and 1,500 ns become 5,000,001 microseconds.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
}

}  // namespace platform
