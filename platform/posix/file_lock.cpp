#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/unique_fd.h"

namespace platform {

std::optional<file_lock> file_lock::acquire(const std::filesystem::path& path,
                                            std::error_code& error) {
    error.clear();
    posix::unique_fd file(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file) {
        error.assign(errno, std::generic_category());
        return std::nullopt;
    }
    // flock, not fcntl locks: fcntl locks belong to the process and are dropped
    // when any descriptor of the file is closed, flock locks to this descriptor.
    while (::flock(file.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            error.assign(errno, std::generic_category());
            return std::nullopt;
        }
    }
    return file_lock(file.release());
}

void file_lock::release(std::intptr_t handle) noexcept {
    // Closing the only descriptor releases the lock.
    posix::close_descriptor(static_cast<int>(handle));
}

}  // namespace platform
