// Which file a path leads to, beyond its name: two paths lead to the same
// file (a hard link, a link, another spelling) exactly when their identities
// are equal.
//
//   const auto a = platform::file_identity_of(install);
//   if (a && a == platform::file_identity_of(running)) { the same file; }
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

struct file_identity {
    // POSIX: the device and the inode number. Windows: the volume serial
    // number and the file index.
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    friend bool operator==(const file_identity&, const file_identity&) = default;
};

// The identity of the file at `path`, symbolic links followed; no result when
// nothing is there or it cannot be looked at. Opens nothing for reading (on
// Windows it opens the file for its attributes only, sharing it with
// everyone). Never throws. Thread-safe.
std::optional<file_identity> file_identity_of(const std::filesystem::path& path) noexcept;

}  // namespace platform
