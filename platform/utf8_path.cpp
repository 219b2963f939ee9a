#include "platform/utf8_path.h"

namespace platform {

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8_from_path(const std::filesystem::path& path) {
    try {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        // Only a Windows path with an unpaired surrogate gets here.
        return "\xEF\xBF\xBD";
    }
}

}  // namespace platform
