// Facts about the running process itself: its id and its environment.
//
//   auto pid = platform::current_process_id();
//   auto before = platform::current_environment();
//
// Read-only: nothing here changes the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The operating system's id of this process. Never fails. Thread-safe.
std::uint32_t current_process_id() noexcept;

// This process's environment as `NAME=value` entries, in the order the
// operating system keeps them (on Windows converted from UTF-16 to UTF-8,
// each unpaired surrogate becoming U+FFFD). Not safe against a thread that
// changes the environment at the same time.
std::vector<std::string> current_environment();

}  // namespace platform
