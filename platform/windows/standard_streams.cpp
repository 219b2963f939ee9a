#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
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

void write_standard_output(std::string_view bytes, std::error_code& error) {
    error.clear();
    constexpr std::size_t max_chunk = 1 << 20;
    while (!bytes.empty()) {
        const auto chunk = static_cast<unsigned>(std::min(bytes.size(), max_chunk));
        const int put = ::_write(::_fileno(stdout), bytes.data(), chunk);
        if (put < 0) {
            error.assign(errno, std::generic_category());
            return;
        }
        if (put == 0) {
            // Nothing taken and no reason given: trying again could loop for ever.
            error = std::make_error_code(std::errc::io_error);
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

}  // namespace platform
