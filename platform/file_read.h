// Reading a whole file, through a moment in which another process still
// holds it.
//
//   std::error_code error;
//   const std::optional<std::string> text = platform::read_file(path, error);
//   if (error) { report error; } else if (!text) { nothing is there; }
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

// Returns every byte of the file at `path`. Returns no result, with `error`
// clear, when nothing is there (no such file, or a directory on the way is
// missing); returns no result, with `error` set to the operating system's
// error, when the file cannot be opened or read.
//
// On Windows a file that another process has open without sharing it (a file
// renamed into place a moment ago can still be held by the process that moved
// it) cannot be opened for a while: that refusal, and only that one, is tried
// again every 10 ms for about half a second before it is reported. POSIX knows
// no such refusal. The file is opened for reading only, and shared with other
// readers and writers. Thread-safe.
std::optional<std::string> read_file(const std::filesystem::path& path, std::error_code& error);

}  // namespace platform
