// The platform-independent half of folder_watch: ownership. Starting,
// waiting and closing live in posix/ and windows/.
#include "platform/folder_watch.h"

#include <utility>

namespace platform {

folder_watch::folder_watch(folder_watch&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

folder_watch& folder_watch::operator=(folder_watch&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

folder_watch::~folder_watch() {
    close();
}

}  // namespace platform
