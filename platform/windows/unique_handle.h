// An owned Windows kernel handle (a file, a pipe end, a process), closed when
// its owner is destroyed or reset: the one owner of a HANDLE in the Windows
// layer.
//
//   windows::unique_handle file(::CreateFileW(...));
//   if (!file) { report ::GetLastError(); }
//   ::ReadFile(file.get(), ...);
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/owned_handle.h"

namespace platform::windows {

// INVALID_HANDLE_VALUE is what CreateFileW gives for no handle, where other
// calls give null: never closed.
inline void close_kernel_handle(HANDLE handle) noexcept {
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
    }
}

// Null and INVALID_HANDLE_VALUE (the two ways the system reports a handle it
// could not give) both mean no handle.
class unique_handle : public owned_handle<HANDLE, nullptr, close_kernel_handle> {
public:
    using owned_handle::owned_handle;

    explicit operator bool() const noexcept {
        return get() != nullptr && get() != INVALID_HANDLE_VALUE;
    }
};

// The HANDLE that a class of the public headers holds as an integer (they
// include no system header), and back.
inline HANDLE as_handle(std::intptr_t value) noexcept {
    return reinterpret_cast<HANDLE>(value);
}
inline std::intptr_t as_value(HANDLE handle) noexcept {
    return reinterpret_cast<std::intptr_t>(handle);
}

}  // namespace platform::windows
