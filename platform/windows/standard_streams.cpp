#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

namespace platform {

void use_binary_standard_streams() noexcept {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

std::string read_standard_input(std::error_code& error) {
    error.clear();
    std::string text;
    char buffer[65536];
    for (;;) {
        const int got = ::_read(::_fileno(stdin), buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return text;
        } else {
            error.assign(errno, std::generic_category());
            return text;
        }
    }
}

}  // namespace platform
