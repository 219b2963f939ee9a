// An owned Windows kernel handle (a file, a pipe end, a process), closed when
// its owner is destroyed or reset: the one owner of a HANDLE in the Windows
// layer.
//
//   windows::unique_handle file(::CreateFileW(...));
//   if (!file) { report ::GetLastError(); }
//   ::ReadFile(file.get(), ...);
#pragma once

#include <windows.h>

#include <utility>

namespace platform::windows {

class unique_handle {
public:
    unique_handle() = default;
    // Takes ownership of `value`. Null and INVALID_HANDLE_VALUE (the two ways
    // the system reports a handle it could not give) both mean no handle.
    explicit unique_handle(HANDLE value) noexcept : value_(value) {}
    unique_handle(unique_handle&& other) noexcept : value_(other.release()) {}
    unique_handle& operator=(unique_handle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    unique_handle(const unique_handle&) = delete;
    unique_handle& operator=(const unique_handle&) = delete;
    ~unique_handle() { reset(); }

    // Whether a handle is held.
    explicit operator bool() const noexcept {
        return value_ != nullptr && value_ != INVALID_HANDLE_VALUE;
    }
    HANDLE get() const noexcept { return value_; }

    // Gives up ownership without closing; the caller closes the handle.
    HANDLE release() noexcept { return std::exchange(value_, nullptr); }

    // Closes the handle held, if any, and takes ownership of `value`.
    void reset(HANDLE value = nullptr) noexcept {
        if (*this) {
            ::CloseHandle(value_);
        }
        value_ = value;
    }

private:
    HANDLE value_ = nullptr;
};

}  // namespace platform::windows
