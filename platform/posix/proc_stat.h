// The numeric fields of a Linux process's /proc/<pid>/stat line, for the
// POSIX layer's process queries (start time, parent).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::posix {

// Field `field` (counted from 1, as proc(5) does; 4 or more, the numeric
// ones) of the stat line `stat`. The second field is the program's name in
// parentheses, which may hold blanks and parentheses of its own: the fields
// after it are counted from the last ')'. No result when the line has no such
// field or it is no number from 0 to 2^64-1.
std::optional<std::uint64_t> stat_field(std::string_view stat, int field) noexcept;

// Field `field` of the stat line of the process `pid`, read now; no result
// when there is no such process, its line cannot be read (no /proc: another
// system than Linux), or stat_field finds none.
std::optional<std::uint64_t> stat_field_of(pid_t pid, int field) noexcept;

}  // namespace platform::posix
