/*
 * Wraps the read system call as one step that reports failure through an error_code, which
 * read_to_end repeats for whole reads.
 */
#include "platform/posix/read_all.h"

#include <unistd.h>

#include <cerrno>

#include "platform/read_to_end.h"

namespace platform::posix {

std::size_t read_some(int fd, char* buffer, std::size_t capacity, std::error_code& error) {
    error.clear();
    for (;;) {
        const ssize_t got = ::read(fd, buffer, capacity);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        // A read that fails with EINTR transferred nothing, so repeating it loses no bytes.
        if (errno != EINTR) {
            error.assign(errno, std::generic_category());
            return 0;
        }
    }
}

int read_all(int fd, std::string& sink, std::size_t most) {
    // The category is dropped here; the bare number is an errno because read_some stores errno
    // unchanged.
    return read_to_end(
               [fd](char* buffer, std::size_t capacity, std::error_code& error) {
                   return read_some(fd, buffer, capacity, error);
               },
               sink, most)
        .value();
}

}  // namespace platform::posix
