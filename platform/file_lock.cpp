// The platform-independent half of file_lock: ownership. Acquiring and
// releasing live in posix/ and windows/.
#include "platform/file_lock.h"

#include <utility>

namespace platform {

file_lock::file_lock(file_lock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

file_lock& file_lock::operator=(file_lock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

file_lock::~file_lock() {
    release();
}

}  // namespace platform
