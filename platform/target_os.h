// Which operating system the tree is built for, as a constant, so that code
// and tests outside the platform layer can choose without a preprocessor test.
//
//   if (platform::is_windows) { expect the Windows form; }
#pragma once

#include <filesystem>

namespace platform {

// True when building for Windows: the one target of the tree whose standard
// library prefers the backslash as the path separator.
inline constexpr bool is_windows = std::filesystem::path::preferred_separator == '\\';

}  // namespace platform
