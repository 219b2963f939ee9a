/*
 * Converts text between UTF-8 and UTF-16 by asking the system twice, first for the length of the
 * result and then to fill a string made to that length.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace platform::windows {

std::optional<std::wstring> to_wide(std::string_view text) {
    // The system call fails for a length of 0, so without this an empty text would be reported as
    // invalid UTF-8.
    if (text.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(text.size());
    // Given an explicit length, the count has no terminating null in it: the two bytes of "é" need
    // 1 unit.
    const int needed =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (needed <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), needed);
    return wide;
}

std::string to_utf8(std::wstring_view text) {
    if (text.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(text.size());
    // Without WC_ERR_INVALID_CHARS an unpaired surrogate is written as U+FFFD.
    const int needed =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
    if (needed > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), needed, nullptr,
                              nullptr);
    }
    return narrow;
}

}  // namespace platform::windows
