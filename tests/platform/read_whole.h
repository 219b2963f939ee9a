// Reading a whole file as murl reads one that anyone may have put at a path
// (the plugin manifest, say): readable_file::open, then read_all, within one
// limit. For the tests of tests/platform.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/readable_file.h"

// Every byte of the file at `path`; no result, with `error` clear, when
// nothing is there, and with `error` set when it is refused or unreadable.
inline std::optional<std::string> read_whole(const std::filesystem::path& path, std::size_t limit,
                                             std::error_code& error) {
    const auto file = platform::readable_file::open(path, limit, error);
    return file ? file->read_all(limit, error) : std::nullopt;
}
