// The current time in UTC, as murl writes it into its files.
#pragma once

#include <chrono>
#include <string>

namespace store {

// Like 2026-04-19T00:00:00Z (whole seconds). Thread-safe.
std::string utc_now();

// Like 20260419T000000Z: the same, fit for a file name on every platform.
std::string compact_utc_now();

// `time` in RFC 3339, UTC, to the nanosecond: like
// 2026-12-16T03:17:22.123456789Z. For times from 1970 to 2262 (64 bits of
// nanoseconds from 1970 on). Thread-safe.
std::string utc_text(std::chrono::sys_time<std::chrono::nanoseconds> time);

}  // namespace store
