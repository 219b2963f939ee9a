// Reading a descriptor to its end, for the POSIX layer's files, pipes and
// standard input.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace platform::posix {

// Appends every byte read from `fd` to `sink` until end of file, or until
// `most` bytes have been appended, resuming reads that a signal interrupts.
// Returns 0 at end of file or at the limit, or the errno of the read that
// failed; what was read before the failure stays in `sink`.
int read_all(int fd, std::string& sink, std::size_t most = std::numeric_limits<std::size_t>::max());

}  // namespace platform::posix
