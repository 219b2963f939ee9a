/*
 * Drains a descriptor through a fixed stack buffer, counting down the bytes still allowed.
 */
#include "platform/posix/read_all.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::posix {

int read_all(int fd, std::string& sink, std::size_t most) {
    char buffer[64 * 1024];
    std::size_t left = most;
    while (left > 0) {
        // Asking for no more than `left` keeps the subtraction below from wrapping: with 10 bytes
        // left, read may return at most 10.
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, left));
        if (got > 0) {
            sink.append(buffer, static_cast<std::size_t>(got));
            left -= static_cast<std::size_t>(got);
        } else if (got == 0) {
            return 0;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace platform::posix
