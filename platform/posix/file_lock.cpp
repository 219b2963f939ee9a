#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::optional<file_lock> file_lock::acquire(const std::filesystem::path& path,
                                            std::error_code& error) {
    error.clear();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        return std::nullopt;
    }
    // flock, not fcntl locks: fcntl locks belong to the process and are dropped
    // when any descriptor of the file is closed, flock locks to this descriptor.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            error.assign(errno, std::generic_category());
            ::close(fd);
            return std::nullopt;
        }
    }
    return file_lock(fd);
}

void file_lock::release() noexcept {
    if (handle_ >= 0) {
        // Closing the only descriptor releases the lock.
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

}  // namespace platform
