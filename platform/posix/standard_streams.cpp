#include "platform/standard_streams.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

void use_binary_standard_streams() noexcept {}

std::string read_standard_input(std::error_code& error) {
    error.clear();
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return text;
        } else if (errno != EINTR) {
            error.assign(errno, std::generic_category());
            return text;
        }
    }
}

}  // namespace platform
