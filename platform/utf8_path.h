// Paths to and from UTF-8 text, the encoding of every text murl reads or
// writes (arguments, environment, JSON, output), whatever the platform's
// native path encoding is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace murl {

// The path that UTF-8 `text` spells. Throws std::filesystem's error on text
// that the platform cannot hold as a path.
std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8 text, for output. A Windows path that is not valid UTF-16
// comes out as the single character U+FFFD. Never throws but for memory
// exhaustion.
std::string utf8_from_path(const std::filesystem::path& path);

}  // namespace murl
