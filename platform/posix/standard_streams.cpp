#include "platform/standard_streams.h"

#include <unistd.h>

#include "platform/posix/read_all.h"

namespace platform {

void use_binary_standard_streams() noexcept {}

std::string read_standard_input(std::error_code& error) {
    error.clear();
    std::string text;
    if (const int failed = posix::read_all(STDIN_FILENO, text); failed != 0) {
        error.assign(failed, std::generic_category());
    }
    return text;
}

void write_standard_output(std::string_view bytes, std::error_code& error) {
    error.clear();
    while (!bytes.empty()) {
        const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
        } else if (put == 0) {
            // Nothing taken and no reason given: trying again could loop for ever.
            error = std::make_error_code(std::errc::io_error);
            return;
        } else if (errno != EINTR) {
            error.assign(errno, std::generic_category());
            return;
        }
    }
}

}  // namespace platform
