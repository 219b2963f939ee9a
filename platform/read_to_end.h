// Reading a stream to its end, or to a bound: the one loop behind every
// whole read of the platform layer (a file, a pipe, standard input).
//
//   std::string content;
//   const std::error_code failed = platform::read_to_end(
//       [&](char* buffer, std::size_t capacity, std::error_code& error) {
//           return file.read(buffer, capacity, error);
//       },
//       content, limit);
//
// Internal to the platform layer: its users read through readable_file or
// the calls of their concern.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <system_error>

namespace platform {

// Appends what `read_some(buffer, capacity, error)` gives to `sink` until it
// gives 0 (the end) or `most` bytes have been appended. `read_some` returns
// how many bytes it put in `buffer`, at most `capacity`, and sets `error`
// when it fails. Returns that error, or nothing at the end or at the limit;
// what was read before a failure stays in `sink`.
template <class ReadSome>
std::error_code read_to_end(ReadSome read_some, std::string& sink,
                            std::size_t most = std::numeric_limits<std::size_t>::max()) {
    char buffer[64 * 1024];
    std::size_t left = most;
    while (left > 0) {
        std::error_code error;
        const std::size_t got = read_some(buffer, std::min(sizeof buffer, left), error);
        if (error) {
            return error;
        }
        if (got == 0) {
            break;
        }
        sink.append(buffer, got);
        left -= got;
    }
    return {};
}

}  // namespace platform
