/*
 * Takes a file's identity from its device and inode numbers, so hard links and symbolic links to
 * one file yield the same pair.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

namespace platform {

std::optional<file_identity> file_identity_of(const std::filesystem::path& path) noexcept {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return file_identity{.volume = static_cast<std::uint64_t>(status.st_dev),
                         .file = static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace platform
