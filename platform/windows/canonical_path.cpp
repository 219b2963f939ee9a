/*
 * Resolves a path by opening what it names and asking Windows for the open handle's final path, so
 * the entry must exist. The text is first put into a form that opens at any length. Each failure,
 * exceptions included, comes back as nullopt without a reason.
 */
#include "platform/canonical_path.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/windows/path_forms.h"
#include "platform/windows/unique_handle.h"

namespace platform {
namespace {

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Absolute in the Win32 sense: a drive with a root (`C:\`) or a path that
// starts with two separators (UNC, device namespace, extended-length).
bool is_absolute(std::wstring_view p) {
    if (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) {
        return true;
    }
    // `C:file` fails here, having no separator third: it depends on the drive's current directory.
    return p.size() >= 3 && is_ascii_letter(p[0]) && p[1] == L':' && is_separator(p[2]);
}

// The path in the form CreateFileW opens whatever its length.
std::optional<std::wstring> openable_form(const std::wstring& path) {
    if (path.starts_with(LR"(\\?\)")) {
        return path;
    }
    // A short relative path goes on too, since its full form may reach the threshold.
    if (is_absolute(path) && path.size() < windows::long_path_threshold) {
        return path;
    }
    auto full = windows::full_path_name(path);
    if (!full) {
        return std::nullopt;
    }
    return windows::extended_length_form(std::move(*full));
}

}  // namespace

std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path) noexcept {
    try {
        const std::wstring& text = path.native();
        // c_str() would end at an inner NUL and open the shorter path before it.
        if (text.find(L'\0') != std::wstring::npos) {
            return std::nullopt;
        }
        const auto openable = openable_form(text);
        if (!openable) {
            return std::nullopt;
        }
        // Access 0 requests no read right; backup semantics let a folder open. Without
        // FILE_FLAG_OPEN_REPARSE_POINT, links are followed.
        const windows::unique_handle file(::CreateFileW(
            openable->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file) {
            return std::nullopt;
        }
        auto final_path = windows::final_path_name(file.get());
        if (!final_path) {
            return std::nullopt;
        }
        return std::filesystem::path(std::move(*final_path));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform
