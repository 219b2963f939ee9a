// What the entries of a folder held by platform::directory are, on Windows:
// their kind, their names in a listing, and when they were written; each
// looked at without following a reparse point. Windows lists a whole folder
// at once: for_each_entry visits the names of entry_names.
#include "platform/directory.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/windows/entry_open.h"
#include "platform/windows/path_forms.h"

namespace platform {

namespace {

// A search handle of FindFirstFileExW, closed with FindClose.
void close_search(HANDLE search) noexcept {
    ::FindClose(search);
}
using search_handle = owned_handle<HANDLE, nullptr, close_search>;

// UTF-16 to UTF-8; no result for text that is not valid UTF-16 (an unpaired
// surrogate), which no UTF-8 name can reach again.
std::optional<std::string> exact_utf8(std::wstring_view text) {
    const int size = static_cast<int>(text.size());
    const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size,
                                             nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return std::nullopt;
    }
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, narrow.data(), needed,
                          nullptr, nullptr);
    return narrow;
}

}  // namespace

entry_kind directory::kind_of(std::string_view name, std::error_code& error) const {
    error.clear();
    const auto path = windows::entry_path(windows::as_handle(handle_.get()), path_, name, error);
    if (!path) {
        return entry_kind::missing;
    }
    // The attributes of the entry itself: a reparse point is not followed.
    const DWORD attributes = ::GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (const DWORD failed = ::GetLastError(); !windows::names_nothing(failed)) {
            error = windows::system_error(failed);
        }
        return entry_kind::missing;
    }
    if (windows::is_link(attributes)) {
        return entry_kind::link;
    }
    if (windows::is_folder(attributes)) {
        return entry_kind::directory;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return entry_kind::other;
    }
    return entry_kind::regular;
}

std::vector<std::string> directory::entry_names(std::error_code& error) const {
    error.clear();
    std::vector<std::string> names;
    // FindFirstFileExW, not std::filesystem's directory iterator: the
    // extended-length form of the pattern lets it list a folder whose path is
    // longer than MAX_PATH.
    const std::wstring pattern =
        windows::reach_path(windows::as_handle(handle_.get()), path_) + L'*';
    WIN32_FIND_DATAW data{};
    const HANDLE found =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    const search_handle search(found == INVALID_HANDLE_VALUE ? nullptr : found);
    if (!search) {
        // A drive's root folder has no "." and "..": empty, it finds nothing.
        if (const DWORD failed = ::GetLastError(); failed != ERROR_FILE_NOT_FOUND) {
            error = windows::system_error(failed);
        }
        return names;
    }
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        // A name that is not valid UTF-16 has no UTF-8 form by which any call
        // here could reach it: left out.
        if (auto text = exact_utf8(name)) {
            names.push_back(std::move(*text));
        }
    } while (::FindNextFileW(search.get(), &data));
    if (const DWORD failed = ::GetLastError(); failed != ERROR_NO_MORE_FILES) {
        error = windows::system_error(failed);
        names.clear();
        return names;
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::chrono::system_clock::time_point> directory::modification_time(
    std::string_view name, std::error_code& error) const {
    error.clear();
    const auto path = windows::entry_path(windows::as_handle(handle_.get()), path_, name, error);
    if (!path) {
        return std::nullopt;
    }
    // The entry's own data: a reparse point is not followed.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path->c_str(), GetFileExInfoStandard, &data)) {
        if (const DWORD failed = ::GetLastError(); !windows::names_nothing(failed)) {
            error = windows::system_error(failed);
        }
        return std::nullopt;
    }
    // 100 ns units since 1601; the system clock counts from 1970.
    constexpr std::int64_t ticks_from_1601_to_1970 = 116'444'736'000'000'000;
    const auto ticks = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
        data.ftLastWriteTime.dwLowDateTime);
    using tick = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            tick(ticks - ticks_from_1601_to_1970)));
}

void directory::for_each_entry(
    const std::function<void(std::string_view name, entry_kind kind)>& visit,
    std::error_code& error) const {
    for (const std::string& name : entry_names(error)) {
        visit(name, entry_kind::missing);
    }
}

}  // namespace platform
