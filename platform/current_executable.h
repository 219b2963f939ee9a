// The file this process was started from, and how executables are named.
//
//   std::error_code error;
//   const auto self = platform::current_executable(error);
//   const auto newer = install_dir / platform::executable_file_name("murl");
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Returns the absolute path of the running executable as the operating system
// records it (Linux: /proc/self/exe; Windows: GetModuleFileNameW), never from
// argv[0]. When it cannot be read, sets `error` and returns an empty path.
// Thread-safe.
std::filesystem::path current_executable(std::error_code& error);

// The file name of the program `stem` on this platform: `stem` itself on
// POSIX, `stem` with ".exe" on Windows.
std::string executable_file_name(std::string_view stem);

}  // namespace platform
