// The environment a child process starts with: this process's environment
// with a few variables added over it.
//
//   auto entries = platform::merge_environment(inherited, {{"NAME", "1"}}, name_case::sensitive);
//
// Pure text work over "NAME=VALUE" entries, shared by the process layers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One variable to add to a child's environment: UTF-8 text (char) as the rest
// of the tree holds it, or UTF-16 (wchar_t) as the Windows system takes it.
template <class Char>
struct basic_environment_variable {
    std::basic_string<Char> name;
    std::basic_string<Char> value;
};

using environment_variable = basic_environment_variable<char>;

enum class name_case {
    sensitive,  // POSIX: `Path` and `PATH` are two variables
    ignored,    // Windows: they are one
};

// Returns `inherited` ("NAME=VALUE" entries, in order) with each addition
// applied in order: an entry of the same name is removed and the
// addition appended, so a later addition wins over an earlier one. Entries
// without `=` past their first character (Windows keeps `=C:=C:\x` style
// entries) are kept as they are. Names are compared by `names`; only ASCII
// letters fold when case is ignored.
template <class Char>
std::vector<std::basic_string<Char>> merge_environment(
    std::vector<std::basic_string<Char>> inherited,
    const std::vector<basic_environment_variable<Char>>& additions, name_case names);

}  // namespace platform
