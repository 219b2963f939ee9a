// Reading a handle, for the Windows layer's files and pipes: one read, and
// the whole of it (platform/read_to_end.h).
#pragma once

#include <windows.h>

#include <cstddef>
#include <limits>
#include <string>
#include <system_error>

namespace platform::windows {

// Reads up to `capacity` bytes (at most 1 GiB at a time) from `source` into
// `buffer`; returns how many, 0 at end of file. Sets `error` (the system's
// error, and returns 0) when the read fails.
std::size_t read_some(HANDLE source, char* buffer, std::size_t capacity, std::error_code& error);

// Appends every byte read from `source` (a file or the read end of a pipe)
// to `sink` until end of file, or until `most` bytes have been appended.
// Returns 0 at end of file or at the limit, or the error of the read that
// failed (ERROR_BROKEN_PIPE once every writer of a pipe has closed it); what
// was read before stays in `sink`.
DWORD read_all(HANDLE source, std::string& sink,
               std::size_t most = std::numeric_limits<std::size_t>::max());

}  // namespace platform::windows
