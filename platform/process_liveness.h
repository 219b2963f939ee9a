// Whether a process is still running, by its process id.
//
//   if (pid != platform::current_process_id() && platform::is_process_alive(pid)) { ... }
#pragma once

#include "platform/current_process.h"

namespace platform {

// Returns true when a process with id `pid` exists now, including one that
// this process may not signal or query (it belongs to another user): POSIX
// kill(pid, 0); Windows OpenProcess and GetExitCodeProcess. Returns false for
// 0 and for ids the system cannot hold. Ids are reused, so the answer is about
// the id, not about one particular program. Thread-safe.
bool is_process_alive(process_id pid) noexcept;

}  // namespace platform
