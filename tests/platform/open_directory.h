// Opening a folder for a test of platform::directory, failing loudly: the
// tests below need the folder they made, and say why when it cannot be had.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/directory.h"

// The folder at `path`, held. Throws std::system_error, with the system's
// reason (or "not a directory" when nothing is there), when it cannot be
// opened.
inline platform::directory open_directory(const std::filesystem::path& path) {
    std::error_code error;
    auto dir = platform::directory::open(path, error);
    if (!dir) {
        throw std::system_error(error ? error : std::make_error_code(std::errc::not_a_directory),
                                "cannot open " + path.string());
    }
    return std::move(*dir);
}
