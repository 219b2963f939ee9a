#include "platform/file_lock.h"

#include "platform/posix/unique_fd.h"

namespace platform {

void file_lock::release(std::intptr_t handle) noexcept {
    // Closing the only descriptor releases the lock.
    posix::close_descriptor(static_cast<int>(handle));
}

}  // namespace platform
