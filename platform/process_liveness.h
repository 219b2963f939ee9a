// Whether a process is still running: by its process id alone, or by its id
// and its start time, which together name one process even after the id has
// been handed to another.
//
//   const auto start = platform::process_start_time(platform::current_process_id());
//   ...
//   if (platform::is_process_running(pid, start)) { ... }
#pragma once

#include <cstdint>
#include <optional>

#include "platform/current_process.h"

namespace platform {

// Returns true when a process with id `pid` exists now, including one that
// this process may not signal or query (it belongs to another user): POSIX
// kill(pid, 0); Windows OpenProcess and GetExitCodeProcess. Returns false for
// 0 and for ids the system cannot hold. Ids are reused, so the answer is about
// the id, not about one particular program. Thread-safe.
bool is_process_alive(process_id pid) noexcept;

// When the process with id `pid` started, as the system counts it: on Linux
// the clock ticks since boot (field 22 of /proc/<pid>/stat), on Windows the
// creation time in 100 ns units since 1601 (GetProcessTimes). The value only
// tells processes apart: two processes that hold the same id one after the
// other have different start times. No result when there is no such process,
// when it may not be queried, or on a system that does not tell (POSIX systems
// other than Linux). Thread-safe.
std::optional<std::uint64_t> process_start_time(process_id pid) noexcept;

// Whether the process that had id `pid` and started at `start` still runs.
// Without `start` this is is_process_alive(pid). With it, a live process
// under that id is the same one unless its start time, read now, differs: a
// process whose start time cannot be read is taken to be the same, as the id
// alone would say. Thread-safe.
bool is_process_running(process_id pid, std::optional<std::uint64_t> start) noexcept;

}  // namespace platform
