// Canonical form of a path, as the operating system resolves it.
//
//   if (auto canonical = platform::canonical_path(p)) { ... }
//
// Used to decide whether two differently written paths name one file.
#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// Returns the absolute path of the file or directory that `path` names, with
// every symbolic link (and, on Windows, junction) resolved, no `.` or `..`
// names left, and every name spelt as the file system stores it. On Windows
// the result is in extended-length form (`\\?\C:\...`).
//
// Returns no result when nothing exists at `path`, when access is refused, or
// when the system rejects the name; the cause is not reported. Opens at most
// one handle, which is closed before returning. Thread-safe.
std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path) noexcept;

}  // namespace platform
