#include "platform/windows/path_forms.h"

#include "platform/windows/wide_text.h"

namespace platform::windows {
namespace {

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

// Whether `name` is one component that stays in its folder.
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

}  // namespace

std::optional<std::wstring> full_path_name(const std::wstring& path) {
    return query_text(
        [&](wchar_t* buffer, DWORD size) {
            return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr);
        },
        0);
}

std::optional<std::wstring> final_path_name(HANDLE entry) {
    return query_text(
        [&](wchar_t* buffer, DWORD size) {
            return ::GetFinalPathNameByHandleW(entry, buffer, size, 0);
        },
        MAX_PATH);
}

std::wstring extended_length_form(std::wstring full) {
    if (full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)")) {
        return full;
    }
    if (full.starts_with(LR"(\\)")) {
        return LR"(\\?\UNC\)" + full.substr(2);
    }
    return LR"(\\?\)" + full;
}

std::wstring openable_form(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    if (text.size() < long_path_threshold || text.starts_with(LR"(\\?\)")) {
        return text;
    }
    auto full = full_path_name(text);
    return full ? extended_length_form(std::move(*full)) : text;
}

std::wstring reach_path(HANDLE folder, const std::filesystem::path& fallback) {
    auto final_path = final_path_name(folder);
    std::wstring path = final_path ? std::move(*final_path) : openable_form(fallback);
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') {
        path += L'\\';
    }
    return path;
}

std::optional<std::wstring> entry_path(HANDLE folder, const std::filesystem::path& folder_path,
                                       std::string_view name, std::error_code& error) {
    auto wide = is_plain_name(name) ? to_wide(name) : std::nullopt;
    if (!wide) {
        error.assign(ERROR_INVALID_NAME, std::system_category());
        return std::nullopt;
    }
    return reach_path(folder, folder_path) + *wide;
}

}  // namespace platform::windows
