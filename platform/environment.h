// Reading this process's environment as UTF-8 text: one variable, the home
// directory it names, or the whole environment.
//
//   if (auto home = platform::home_directory()) { ... }
//   const bool guarded = platform::environment_value("TREL_TRAMPOLINE_GUARD") == "1";
//   auto before = platform::current_environment();
//
// Read-only: nothing here changes the environment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Returns the value of the environment variable `name` (UTF-8) as UTF-8 text,
// or no result when it is not set. On Windows the variable is read through the
// wide API, so values outside the ANSI code page come back intact; an unpaired
// surrogate becomes U+FFFD. Never throws. Safe to call from several
// threads as long as nobody changes the environment meanwhile.
std::optional<std::string> environment_value(std::string_view name) noexcept;

// The user's home directory as the environment names it: `HOME` on POSIX;
// `USERPROFILE`, then `HOME` on Windows. A variable that is set but empty
// counts as unset. No result when none is set. The directory is not checked
// for existence. Never throws.
std::optional<std::filesystem::path> home_directory() noexcept;

// This process's environment as `NAME=value` entries, in the order the
// operating system keeps them (on Windows converted from UTF-16 to UTF-8,
// each unpaired surrogate becoming U+FFFD). Not safe against a thread that
// changes the environment at the same time.
std::vector<std::string> current_environment();

}  // namespace platform
