#include "platform/canonical_path.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {
namespace {

// Paths of this many UTF-16 units or more may exceed what the plain Win32 path
// forms can open, so they always go through the extended-length form.
constexpr std::size_t long_path_threshold = 247;

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool is_drive_letter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Absolute in the Win32 sense: a drive with a root (`C:\`) or a path that
// starts with two separators (UNC, device namespace, extended-length).
bool is_absolute(std::wstring_view p) {
    if (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) {
        return true;
    }
    return p.size() >= 3 && is_drive_letter(p[0]) && p[1] == L':' && is_separator(p[2]);
}

bool starts_with(std::wstring_view text, std::wstring_view head) {
    return text.substr(0, head.size()) == head;
}

std::optional<std::wstring> full_path_name(const std::wstring& path) {
    std::wstring buffer;
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    // The required size can change between calls if the current directory
    // changes under us; keep asking until the answer fits.
    while (size != 0) {
        buffer.resize(size);
        const DWORD written = ::GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
        if (written == 0) {
            return std::nullopt;
        }
        if (written < size) {
            buffer.resize(written);
            return buffer;
        }
        size = written;
    }
    return std::nullopt;
}

// The path in the form CreateFileW opens whatever its length.
std::optional<std::wstring> openable_form(const std::wstring& path) {
    if (starts_with(path, LR"(\\?\)")) {
        return path;
    }
    if (is_absolute(path) && path.size() < long_path_threshold) {
        return path;
    }
    auto full = full_path_name(path);
    if (!full) {
        return std::nullopt;
    }
    if (starts_with(*full, LR"(\\?\)") || starts_with(*full, LR"(\\.\)")) {
        return full;
    }
    if (starts_with(*full, LR"(\\)")) {
        return LR"(\\?\UNC\)" + full->substr(2);
    }
    return LR"(\\?\)" + *full;
}

class handle_closer {
public:
    explicit handle_closer(HANDLE handle) : handle_(handle) {}
    handle_closer(const handle_closer&) = delete;
    handle_closer& operator=(const handle_closer&) = delete;
    ~handle_closer() { ::CloseHandle(handle_); }

private:
    HANDLE handle_;
};

std::optional<std::wstring> final_path_name(HANDLE file) {
    std::wstring buffer;
    DWORD size = MAX_PATH;
    for (;;) {
        buffer.resize(size);
        const DWORD written = ::GetFinalPathNameByHandleW(file, buffer.data(), size, 0);
        if (written == 0) {
            return std::nullopt;
        }
        if (written < size) {
            buffer.resize(written);
            return buffer;
        }
        // Too small: `written` is the size needed, terminating NUL included.
        size = written;
    }
}

}  // namespace

std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path) noexcept {
    try {
        const std::wstring& text = path.native();
        if (text.find(L'\0') != std::wstring::npos) {
            return std::nullopt;
        }
        const auto openable = openable_form(text);
        if (!openable) {
            return std::nullopt;
        }
        HANDLE file = ::CreateFileW(openable->c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        const handle_closer closer(file);
        auto final_path = final_path_name(file);
        if (!final_path) {
            return std::nullopt;
        }
        return std::filesystem::path(std::move(*final_path));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform
