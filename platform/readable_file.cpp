// The platform-independent half of readable_file: its bound, and reading it
// whole within one. Opening and each read live in posix/ and windows/.
#include "platform/readable_file.h"

#include <algorithm>
#include <limits>

#include "platform/read_to_end.h"

namespace platform {

std::optional<readable_file> readable_file::adopt(std::intptr_t handle, std::uint64_t size,
                                                  std::uint64_t max_bytes, std::error_code& error) {
    readable_file file(handle, size);
    if (size > max_bytes) {
        error = file_refusal::too_large;
        return std::nullopt;
    }
    return file;
}

std::optional<std::string> readable_file::read_all(std::size_t max_bytes,
                                                   std::error_code& error) const {
    std::string content;
    content.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size_, max_bytes)));
    // One byte past the limit tells a file that grew since it was opened.
    const std::size_t most =
        max_bytes == std::numeric_limits<std::size_t>::max() ? max_bytes : max_bytes + 1;
    error = read_to_end([this](char* buffer, std::size_t capacity,
                               std::error_code& failed) { return read(buffer, capacity, failed); },
                        content, most);
    if (error) {
        return std::nullopt;
    }
    if (content.size() > max_bytes) {
        error = file_refusal::too_large;
        return std::nullopt;
    }
    return content;
}

}  // namespace platform
