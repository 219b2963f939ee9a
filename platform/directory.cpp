// The platform-independent half of directory and readable_file: ownership.
// Opening, reading and closing live in posix/ and windows/.
#include "platform/directory.h"

#include <utility>

namespace platform {

readable_file::readable_file(readable_file&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), size_(other.size_) {}

readable_file& readable_file::operator=(readable_file&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        size_ = other.size_;
    }
    return *this;
}

readable_file::~readable_file() {
    close();
}

directory::directory(directory&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

directory& directory::operator=(directory&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

directory::~directory() {
    close();
}

}  // namespace platform
