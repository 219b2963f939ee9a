// Paths read as text: whether two are equal by components (the lexical half
// of `handoff::is_same_file`), whether one is absolute, and whether a name in
// one ends in a blank or a dot.
//
//   platform::equal_paths(std::string_view("C:/a/./b"), std::string_view("c:\\a\\b"),
//                         platform::path_style::windows);  // true
//   platform::is_absolute_path(std::string_view(R"(\\server\share\x)"),
//                              platform::path_style::windows);  // true
//
// Two paths are equal when they split into equal sequences of components. The
// rules of both path styles are available on every platform, so each can be
// tested anywhere; `platform::native_path_style` is the style of the target.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/target_os.h"

namespace platform {

enum class path_style {
    // Only `/` separates; there is no prefix.
    posix,
    // `/` and `\` separate (only `\` after an extended-length prefix `\\?\`);
    // a path may start with a drive, UNC, device or extended-length prefix.
    windows,
};

inline constexpr path_style native_path_style =
    platform::is_windows ? path_style::windows : path_style::posix;

// Returns whether `a` and `b` split into equal components under `style`:
//  - an optional prefix (windows only), a root when a separator follows the
//    prefix or starts the path, then the names between separators;
//  - empty names are dropped, and so is `.`, except as the first component of
//    a path without a root and except after an extended-length prefix;
//  - `..` is a name of its own and is never resolved;
//  - names compare code unit by code unit, letter case included;
//  - prefixes compare by form: drive letters without regard to case, UNC by
//    server and share, the other forms by their text; a drive prefix never
//    equals its extended-length form.
//
// Pure: touches no file system, allocates nothing, never fails. Thread-safe.
template <class Char>
bool equal_paths(std::basic_string_view<Char> a, std::basic_string_view<Char> b,
                 path_style style) noexcept;

extern template bool equal_paths<char>(std::string_view, std::string_view, path_style) noexcept;
extern template bool equal_paths<wchar_t>(std::wstring_view, std::wstring_view,
                                          path_style) noexcept;

// The same for two paths in the target's own style.
inline bool equal_paths(const std::filesystem::path& a, const std::filesystem::path& b) noexcept {
    using native_view = std::basic_string_view<std::filesystem::path::value_type>;
    return equal_paths(native_view(a.native()), native_view(b.native()), native_path_style);
}

// Returns whether `path` is absolute under `style`: whether it names the same
// place whatever the current directory and drive are. murl refuses any other
// path where it needs a place of its own (a home, a data root, an install),
// since one that is not absolute would name another place in every working
// directory.
//  - posix: it starts with `/`.
//  - windows: a drive followed by a separator (`C:\x`, `C:/x`); a UNC prefix
//    followed by a separator (`\\server\share\x`, `//server/share/x`); or
//    anything with an extended-length or device prefix (`\\?\C:\x`,
//    `\\?\UNC\server\share\x`, `\\.\pipe\x`), which the system never
//    resolves against a current directory. Not absolute: drive-relative
//    (`C:x`), rooted without a drive (`\x`, `/x`: on the current drive), a
//    UNC prefix without a separator after the share (`\\server\share`: no
//    root, as for equal_paths), `\\server` alone, and relative paths.
// The prefixes are those of equal_paths. Pure: touches no file system,
// allocates nothing, never fails. Thread-safe.
//
// Unlike std::filesystem::path::is_absolute, this gives one answer for a
// text on every toolchain: the C++ library of the Windows cross build sees
// no root name in `\\server\share\x`, `\\?\C:\x` or `\\.\C:\x`, and calls
// none of them absolute.
template <class Char>
bool is_absolute_path(std::basic_string_view<Char> path, path_style style) noexcept;

extern template bool is_absolute_path<char>(std::string_view, path_style) noexcept;
extern template bool is_absolute_path<wchar_t>(std::wstring_view, path_style) noexcept;

// The same for a path in the target's own style.
inline bool is_absolute_path(const std::filesystem::path& path) noexcept {
    using native_view = std::basic_string_view<std::filesystem::path::value_type>;
    return is_absolute_path(native_view(path.native()), native_path_style);
}

// Returns whether a name of `path` after its prefix ends in a blank or a dot
// (`C:\x\store `, `C:\x.\y`; `.` and `..` themselves do not count) under
// `style`: the Win32 path forms drop such a final blank or dot, and the
// extended-length form keeps it, so one text would name two places, and a
// folder made by one form could not be reached by the other. Always false for
// posix, where such names are names like any other. Pure, never fails.
// Thread-safe.
template <class Char>
bool has_name_ending_in_blank_or_dot(std::basic_string_view<Char> path, path_style style) noexcept;

extern template bool has_name_ending_in_blank_or_dot<char>(std::string_view, path_style) noexcept;
extern template bool has_name_ending_in_blank_or_dot<wchar_t>(std::wstring_view,
                                                              path_style) noexcept;

// The same for a path in the target's own style.
inline bool has_name_ending_in_blank_or_dot(const std::filesystem::path& path) noexcept {
    using native_view = std::basic_string_view<std::filesystem::path::value_type>;
    return has_name_ending_in_blank_or_dot(native_view(path.native()), native_path_style);
}

}  // namespace platform
