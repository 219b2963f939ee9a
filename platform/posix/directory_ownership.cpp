// The POSIX side of a store that others cannot steer: who owns a folder and
// who may write it, which file a name leads to, and a listing that holds one
// name at a time.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/directory.h"
#include "platform/file_lock.h"
#include "platform/posix/entry_at.h"
#include "platform/posix/unique_fd.h"

namespace platform {
namespace {

using posix::last_error;
using posix::private_folder;

constexpr mode_t written_by_others = S_IWGRP | S_IWOTH;

entry_owner owner_in(const struct stat& status) {
    return entry_owner{.owner = static_cast<std::uint32_t>(status.st_uid),
                       .user = static_cast<std::uint32_t>(::geteuid()),
                       .mode = static_cast<std::uint32_t>(status.st_mode & 07777),
                       .links = static_cast<std::uint64_t>(status.st_nlink)};
}

file_identity identity_in(const struct stat& status) {
    return file_identity{.volume = static_cast<std::uint64_t>(status.st_dev),
                         .file = static_cast<std::uint64_t>(status.st_ino)};
}

entry_kind kind_of_listing(unsigned char type) {
    switch (type) {
        case DT_REG:
            return entry_kind::regular;
        case DT_DIR:
            return entry_kind::directory;
        case DT_LNK:
            return entry_kind::link;
        case DT_UNKNOWN:
            return entry_kind::missing;
        default:
            return entry_kind::other;
    }
}

}  // namespace

std::error_code directory::require_private(tighten how, entry_owner& seen) const {
    const int fd = static_cast<int>(handle_.get());
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return last_error();
    }
    seen = owner_in(status);
    // Another user's folder, or one that others may write, may hold what they
    // planted: a message, a lock that keeps this user's listener out, a
    // registration moved aside. Nothing in it can be trusted, so it is not
    // used at all.
    if (status.st_uid != ::geteuid()) {
        return file_refusal::not_owned;
    }
    if ((status.st_mode & written_by_others) != 0) {
        return file_refusal::writable_by_others;
    }
    if (how == tighten::yes && (status.st_mode & 07777) != private_folder &&
        ::fchmod(fd, private_folder) != 0) {
        return last_error();
    }
    return {};
}

std::optional<entry_owner> directory::owner_of(std::string_view name) const {
    struct stat status {};
    if (::fstatat(static_cast<int>(handle_.get()), std::string(name).c_str(), &status,
                  AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return owner_in(status);
}

std::optional<file_identity> directory::identity() const {
    struct stat status {};
    if (::fstat(static_cast<int>(handle_.get()), &status) != 0) {
        return std::nullopt;
    }
    return identity_in(status);
}

std::optional<file_identity> directory::identity_of(std::string_view name) const {
    struct stat status {};
    if (::fstatat(static_cast<int>(handle_.get()), std::string(name).c_str(), &status,
                  AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return identity_in(status);
}

void directory::for_each_entry(
    const std::function<void(std::string_view name, entry_kind kind)>& visit,
    std::error_code& error) const {
    error.clear();
    // fdopendir takes the descriptor it is given: hand it a second one that
    // reads from the start.
    posix::unique_fd copy(
        ::openat(static_cast<int>(handle_.get()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!copy) {
        error = last_error();
        return;
    }
    DIR* const stream = ::fdopendir(copy.get());
    if (stream == nullptr) {
        error = last_error();
        return;
    }
    copy.release();
    struct closer {
        DIR* stream;
        ~closer() { ::closedir(stream); }
    } const closing{stream};
    for (;;) {
        errno = 0;
        const dirent* const entry = ::readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) {
                error = last_error();
            }
            return;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            visit(name, kind_of_listing(entry->d_type));
        }
    }
}

std::optional<file_identity> file_lock::identity() const {
    struct stat status {};
    if (::fstat(static_cast<int>(handle_.get()), &status) != 0) {
        return std::nullopt;
    }
    return identity_in(status);
}

}  // namespace platform
