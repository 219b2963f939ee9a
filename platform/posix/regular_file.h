// Judging a descriptor just opened for reading, for the POSIX layer's
// readable_file: a regular file, or a refusal.
#pragma once

#include <cstdint>
#include <optional>
#include <system_error>

namespace platform::posix {

// The size of the file open as `fd` when it is a regular file, and `fd` then
// reads in blocking mode (it may have been opened with O_NONBLOCK, so that a
// FIFO could not hold the open). Otherwise no result and `error` set:
// file_refusal::not_regular_file, or the system's error.
std::optional<std::uint64_t> regular_file_size(int fd, std::error_code& error);

}  // namespace platform::posix
