#include "platform/current_process.h"

#include <windows.h>

#include <memory>
#include <string_view>

namespace platform {
namespace {

std::string to_utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    // Without WC_ERR_INVALID_CHARS the conversion replaces an unpaired
    // surrogate with U+FFFD instead of failing.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          size, nullptr, nullptr);
    return result;
}

}  // namespace

std::uint32_t current_process_id() noexcept {
    return static_cast<std::uint32_t>(::GetCurrentProcessId());
}

std::vector<std::string> current_environment() {
    std::unique_ptr<wchar_t, decltype(&::FreeEnvironmentStringsW)> block(
        ::GetEnvironmentStringsW(), &::FreeEnvironmentStringsW);
    std::vector<std::string> entries;
    if (!block) {
        return entries;
    }
    // The block is a run of NUL-terminated entries ended by an empty one.
    for (const wchar_t* entry = block.get(); *entry != L'\0';) {
        const std::wstring_view text(entry);
        entries.push_back(to_utf8(text));
        entry += text.size() + 1;
    }
    return entries;
}

}  // namespace platform
