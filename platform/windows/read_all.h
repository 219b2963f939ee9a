// Reading a handle to its end, for the Windows layer's files and pipes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <limits>
#include <string>

namespace platform::windows {

// Appends every byte read from `source` (a file or the read end of a pipe)
// to `sink` until end of file, or until `most` bytes have been appended.
// Returns 0 at end of file or at the limit, or the error of the read that
// failed (ERROR_BROKEN_PIPE once every writer of a pipe has closed it); what
// was read before stays in `sink`.
DWORD read_all(HANDLE source, std::string& sink,
               std::size_t most = std::numeric_limits<std::size_t>::max());

}  // namespace platform::windows
