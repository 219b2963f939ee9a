// Whether two paths name the same file.
//
//   if (handoff::is_same_file(install_dir / "murl", running_executable)) { ... }
#pragma once

#include <filesystem>

namespace handoff {

// Returns true when `a` and `b` name the same file:
//  1. equal paths (`platform::equal_paths` in the target's style) are the same
//     file without any system call, whether or not anything exists there;
//  2. otherwise both paths are canonicalised (both are always attempted), and
//     the answer is whether the canonical forms are equal paths.
// Any failure (nothing at a path, access refused, a rejected name) is folded
// into false and not reported. Leaves no handle open. Thread-safe.
bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b) noexcept;

}  // namespace handoff
