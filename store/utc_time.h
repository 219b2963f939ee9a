// The current time in UTC, as murl writes it into its files.
#pragma once

#include <string>

namespace store {

// Like 2026-04-19T00:00:00Z (whole seconds). Thread-safe.
std::string utc_now();

// Like 20260419T000000Z: the same, fit for a file name on every platform.
std::string compact_utc_now();

}  // namespace store
