// An owned POSIX file descriptor, closed when its owner is destroyed or
// reset: the one owner of a descriptor in the POSIX layer.
//
//   posix::unique_fd file(::open(path, O_RDONLY | O_CLOEXEC));
//   if (!file) { report errno; }
//   ::read(file.get(), ...);
//
// -1 (what a failed call returns) means no descriptor.
#pragma once

#include <unistd.h>

#include "platform/owned_handle.h"

namespace platform::posix {

inline void close_descriptor(int fd) noexcept {
    ::close(fd);
}

using unique_fd = owned_handle<int, -1, close_descriptor>;

}  // namespace platform::posix
