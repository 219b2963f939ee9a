#include "platform/error_text.h"

#include <windows.h>

#include <string_view>

#include "platform/windows/wide_text.h"

namespace platform {
namespace {

// LocalFree for the buffer that FORMAT_MESSAGE_ALLOCATE_BUFFER hands over.
class local_text {
public:
    local_text() = default;
    local_text(const local_text&) = delete;
    local_text& operator=(const local_text&) = delete;
    ~local_text() {
        if (text_ != nullptr) {
            ::LocalFree(text_);
        }
    }
    wchar_t** out() noexcept { return &text_; }
    std::wstring_view view(DWORD length) const noexcept { return {text_, length}; }

private:
    wchar_t* text_ = nullptr;
};

}  // namespace

std::string error_text(const std::error_code& error) {
    if (error.category() != std::system_category()) {
        return error.message();
    }
    local_text text;
    // The default language: the user's, as the system shows its own texts.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(text.out()), 0,
        nullptr);
    if (length == 0) {
        return error.message();
    }
    std::wstring_view words = text.view(length);
    // The system ends its texts with a full stop and a line break, which a
    // reason in the middle of murl's line must not carry.
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                              words.back() == L' ' || words.back() == L'.')) {
        words.remove_suffix(1);
    }
    return windows::to_utf8(words);
}

}  // namespace platform
