// The running process's own id, and the type of a process id.
//
//   const platform::process_id pid = platform::current_process_id();
//
// Read-only: nothing here changes the process.
#pragma once

#include <cstdint>

namespace platform {

// The operating system's id of a process: a POSIX pid_t (never negative for a
// process) or a Windows DWORD, both of which fit.
using process_id = std::uint32_t;

// The id of this process. Never fails. Thread-safe.
process_id current_process_id() noexcept;

}  // namespace platform
