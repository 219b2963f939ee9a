#include "platform/posix/read_all.h"

#include <unistd.h>

#include <cerrno>

namespace platform::posix {

int read_all(int fd, std::string& sink) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            sink.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return 0;
        } else if (errno != EINTR) {
            return errno;
        }
    }
}

}  // namespace platform::posix
