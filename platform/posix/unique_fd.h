// An owned POSIX file descriptor, closed when its owner is destroyed or
// reset: the one owner of a descriptor in the POSIX layer.
//
//   posix::unique_fd file(::open(path, O_RDONLY | O_CLOEXEC));
//   if (!file) { report errno; }
//   ::read(file.get(), ...);
#pragma once

#include <unistd.h>

#include <utility>

namespace platform::posix {

class unique_fd {
public:
    unique_fd() = default;
    // Takes ownership of `fd`; a negative value (as a failed call returns)
    // means no descriptor.
    explicit unique_fd(int fd) noexcept : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    ~unique_fd() { reset(); }

    // Whether a descriptor is held.
    explicit operator bool() const noexcept { return fd_ >= 0; }
    int get() const noexcept { return fd_; }

    // Gives up ownership without closing; the caller closes the descriptor.
    int release() noexcept { return std::exchange(fd_, -1); }

    // Closes the descriptor held, if any, and takes ownership of `fd`.
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

}  // namespace platform::posix
