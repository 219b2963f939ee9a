// Reading a descriptor, for the POSIX layer's files, pipes and standard
// input: one read, and the whole of it (platform/read_to_end.h).
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <system_error>

namespace platform::posix {

// Reads up to `capacity` bytes from `fd` into `buffer`, resuming a read that
// a signal interrupts; returns how many, 0 at end of file. Sets `error` (and
// returns 0) when the read fails.
std::size_t read_some(int fd, char* buffer, std::size_t capacity, std::error_code& error);

// Appends every byte read from `fd` to `sink` until end of file, or until
// `most` bytes have been appended, resuming reads that a signal interrupts.
// Returns 0 at end of file or at the limit, or the errno of the read that
// failed; what was read before the failure stays in `sink`.
int read_all(int fd, std::string& sink, std::size_t most = std::numeric_limits<std::size_t>::max());

}  // namespace platform::posix
