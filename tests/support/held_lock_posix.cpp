#include "held_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/unique_fd.h"

namespace handoff_integration {

std::optional<held_lock> held_lock::acquire(const std::filesystem::path& path,
                                            std::error_code& error) {
    error.clear();
    platform::posix::unique_fd file(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file) {
        error.assign(errno, std::generic_category());
        return std::nullopt;
    }
    // flock, as murl locks: fcntl locks belong to the process, flock locks to
    // this descriptor.
    while (::flock(file.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            error.assign(errno, std::generic_category());
            return std::nullopt;
        }
    }
    return held_lock(file.release());
}

void held_lock::release(std::intptr_t handle) noexcept {
    // Closing the only descriptor releases the lock.
    platform::posix::close_descriptor(static_cast<int>(handle));
}

}  // namespace handoff_integration
