// Paths to and from UTF-8 text, whatever the platform's native path encoding
// is (bytes on POSIX, UTF-16 on Windows). UTF-8 is the encoding of every text
// the tree reads or writes: arguments, environment, JSON, output.
//
//   const auto dir = platform::path_from_utf8(install_path_from_json);
//   std::cout << platform::utf8_from_path(dir);
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The path that UTF-8 `text` spells. Throws std::filesystem's error on text
// that the platform cannot hold as a path.
std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8 text, for output. A Windows path that is not valid UTF-16
// comes out as the single character U+FFFD. Never throws but for memory
// exhaustion.
std::string utf8_from_path(const std::filesystem::path& path);

}  // namespace platform
