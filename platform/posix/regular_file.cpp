#include "platform/posix/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_refusal.h"

namespace platform::posix {

std::optional<std::uint64_t> regular_file_size(int fd, std::error_code& error) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error.assign(errno, std::generic_category());
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = file_refusal::not_regular_file;
        return std::nullopt;
    }
    // No limit admits a size the system cannot tell.
    if (status.st_size < 0) {
        error = file_refusal::too_large;
        return std::nullopt;
    }
    // Reads of a regular file never wait; blocking mode keeps read() simple.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error.assign(errno, std::generic_category());
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace platform::posix
