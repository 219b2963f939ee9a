// Path equality by components: the lexical half of `handoff::is_same_file`.
//
//   handoff::equal_paths(std::string_view("C:/a/./b"), std::string_view("c:\\a\\b"),
//                        handoff::path_style::windows);  // true
//
// Two paths are equal when they split into equal sequences of components. The
// rules of both path styles are available on every platform, so each can be
// tested anywhere; `handoff::native_path_style` is the style of the target.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/target_os.h"

namespace handoff {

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

}  // namespace handoff
