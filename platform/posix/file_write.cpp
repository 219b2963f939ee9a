/*
 * Creates files under names not yet taken and renames files over others, with an optional flush to
 * storage. A failed system call comes back as its errno in the error code, and an empty code means
 * success. Writing and flushing go through helpers that repeat a call interrupted by a signal.
 */
#include "platform/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/unique_fd.h"

namespace platform {
namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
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
        // write may take only part of the content: if 4 of 10 bytes went out, the next round sends
        // the other 6.
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int sync(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace

std::error_code create_new_file(const std::filesystem::path& path, std::string_view content,
                                flush flushed) {
    // O_EXCL refuses a name that exists, even as a symbolic link, so the cleanup after a failed
    // write concerns a file made here.
    posix::unique_fd file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file) {
        return last_error();
    }
    int failed = write_all(file.get(), content);
    if (failed == 0 && flushed == flush::yes) {
        failed = sync(file.get());
    }
    // close reports what a network file system could not write back.
    if (::close(file.release()) != 0 && failed == 0 && errno != EINTR) {
        failed = errno;
    }
    // A partly written file is not left behind. The error is already held in failed, as unlink may
    // change errno.
    if (failed != 0) {
        ::unlink(path.c_str());
        return {failed, std::generic_category()};
    }
    return {};
}

std::error_code rename_over(const std::filesystem::path& from, const std::filesystem::path& to,
                            flush flushed) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return last_error();
    }
    if (flushed == flush::no) {
        return {};
    }
    // The rename is a change of the directory: it is on storage once the
    // directory is.
    const auto directory = to.parent_path().empty() ? std::filesystem::path(".") : to.parent_path();
    const posix::unique_fd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The rename has already taken place, so an error from here on means only that it may not have
    // reached storage.
    if (!dir) {
        return last_error();
    }
    if (const int failed = sync(dir.get()); failed != 0) {
        return {failed, std::generic_category()};
    }
    return {};
}

}  // namespace platform
