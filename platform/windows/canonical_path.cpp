#include "platform/canonical_path.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/windows/unique_handle.h"

namespace platform {
namespace {

// Paths of this many UTF-16 units or more may exceed what the plain Win32 path
// forms can open, so they always go through the extended-length form.
constexpr std::size_t long_path_threshold = 247;

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Absolute in the Win32 sense: a drive with a root (`C:\`) or a path that
// starts with two separators (UNC, device namespace, extended-length).
bool is_absolute(std::wstring_view p) {
    if (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) {
        return true;
    }
    return p.size() >= 3 && is_ascii_letter(p[0]) && p[1] == L':' && is_separator(p[2]);
}

bool starts_with(std::wstring_view text, std::wstring_view head) {
    return text.substr(0, head.size()) == head;
}

// The text a function of the GetFullPathNameW kind writes: `query(buffer,
// size)` returns the length written without the terminating NUL when the
// text fits, the size needed with the NUL when it does not, and 0 on failure.
// The size needed can change between calls (the current directory changes,
// say), so the buffer grows until the answer fits. The first call is made
// with `first_size` units.
template <class Query>
std::optional<std::wstring> query_text(Query query, DWORD first_size) {
    std::wstring buffer;
    DWORD size = first_size;
    for (;;) {
        buffer.resize(size);
        const DWORD written = query(buffer.data(), size);
        if (written == 0) {
            return std::nullopt;
        }
        if (written < size) {
            buffer.resize(written);
            return buffer;
        }
        size = written;
    }
}

std::optional<std::wstring> full_path_name(const std::wstring& path) {
    return query_text(
        [&](wchar_t* buffer, DWORD size) {
            return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr);
        },
        0);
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

std::optional<std::wstring> final_path_name(HANDLE file) {
    return query_text(
        [&](wchar_t* buffer, DWORD size) {
            return ::GetFinalPathNameByHandleW(file, buffer, size, 0);
        },
        MAX_PATH);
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
        const windows::unique_handle file(::CreateFileW(
            openable->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file) {
            return std::nullopt;
        }
        auto final_path = final_path_name(file.get());
        if (!final_path) {
            return std::nullopt;
        }
        return std::filesystem::path(std::move(*final_path));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform
