#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

namespace platform {

void use_binary_standard_streams() noexcept {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

std::string read_standard_input(std::size_t most, std::error_code& error) {
    error.clear();
    std::string text;
    // Room for all that may come, made once: grown step by step, the last
    // step would hold the old bytes and twice their room at once. Pages that
    // are never written cost no memory.
    if (most != std::numeric_limits<std::size_t>::max()) {
        text.reserve(most);
    }
    char buffer[65536];
    while (text.size() < most) {
        const auto chunk = static_cast<unsigned>(std::min(sizeof buffer, most - text.size()));
        const int got = ::_read(::_fileno(stdin), buffer, chunk);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return text;
        } else {
            error.assign(errno, std::generic_category());
            return text;
        }
    }
    return text;
}

bool standard_input_is_terminal() noexcept {
    return ::_isatty(::_fileno(stdin)) != 0;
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
