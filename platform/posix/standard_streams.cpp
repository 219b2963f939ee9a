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

}  // namespace platform
