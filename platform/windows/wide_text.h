// UTF-8 and UTF-16 conversions for the Windows layer, which speaks UTF-8 to
// the rest of the tree and UTF-16 to the system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::windows {

// UTF-8 to UTF-16. No result for text that is not valid UTF-8.
std::optional<std::wstring> to_wide(std::string_view text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace platform::windows
