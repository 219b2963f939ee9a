// Reaching the entries of a held folder on POSIX, for the POSIX layer's
// directory files: the modes of what they make, a name as the *at calls take
// it, and why an open that does not follow links failed.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_refusal.h"

namespace platform::posix {

inline constexpr mode_t private_folder = 0700;
inline constexpr mode_t private_file = 0600;

inline std::error_code last_error() {
    return {errno, std::generic_category()};
}

// The descriptor a directory, readable_file or file_lock holds as an integer.
inline int fd_of(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// `name` as a C string; names are single components without NUL.
inline std::string c_name(std::string_view name) {
    return std::string(name);
}

// Why opening `name` in `dir` with O_NOFOLLOW failed with `failed`: a link
// there is file_refusal::link, whatever the system said (ELOOP, or ENOTDIR
// with O_DIRECTORY); anything else is the system's error.
inline std::error_code open_refusal(int dir, const std::string& name, int failed) {
    struct stat status {};
    if (::fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
        return file_refusal::link;
    }
    return {failed, std::generic_category()};
}

}  // namespace platform::posix
