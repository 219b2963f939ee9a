// The one owner of a system handle (a file descriptor, a HANDLE, a search or
// notification handle): move-only, and closed exactly once, when its owner is
// destroyed or reset.
//
//   inline void close_descriptor(int fd) noexcept { ::close(fd); }
//   using unique_fd = platform::owned_handle<int, -1, close_descriptor>;
//
//   unique_fd file(::open(path, O_RDONLY | O_CLOEXEC));
//   if (!file) { report errno; }
//   ::read(file.get(), ...);
//
// `none` is the value that holds nothing (what a failed call returns, and
// what a moved-from owner holds); `close` is called for every other value
// the owner gives up. Not for use from several threads at once; distinct
// owners are independent.
#pragma once

#include <utility>

namespace platform {

template <class Handle, Handle none, void (*close)(Handle) noexcept>
class owned_handle {
public:
    owned_handle() noexcept = default;
    // Takes ownership of `handle`; `none` means no handle.
    explicit owned_handle(Handle handle) noexcept : handle_(handle) {}
    owned_handle(owned_handle&& other) noexcept : handle_(other.release()) {}
    owned_handle& operator=(owned_handle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    owned_handle(const owned_handle&) = delete;
    owned_handle& operator=(const owned_handle&) = delete;
    ~owned_handle() { reset(); }

    // Whether a handle is held.
    explicit operator bool() const noexcept { return handle_ != none; }
    Handle get() const noexcept { return handle_; }

    // Gives up ownership without closing; the caller closes the handle.
    Handle release() noexcept { return std::exchange(handle_, none); }

    // Closes the handle held, if any, and takes ownership of `handle`.
    void reset(Handle handle = none) noexcept {
        if (handle_ != none) {
            close(handle_);
        }
        handle_ = handle;
    }

private:
    Handle handle_ = none;
};

}  // namespace platform
