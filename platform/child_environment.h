// The environment a child process starts with: this process's environment
// with a few variables added over it.
//
//   auto entries = platform::merge_environment(inherited, {{"NAME", "1"}}, name_case::sensitive);
//
// Pure text work over "NAME=VALUE" entries, shared by the process layers.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class name_case {
    sensitive,  // POSIX: `Path` and `PATH` are two variables
    ignored,    // Windows: they are one
};

// Returns `inherited` ("NAME=VALUE" entries, in order) with each addition
// (name, value) applied in order: an entry of the same name is removed and the
// addition appended, so a later addition wins over an earlier one. Entries
// without `=` past their first character (Windows keeps `=C:=C:\x` style
// entries) are kept as they are. Names are compared by `names`; only ASCII
// letters fold when case is ignored.
template <class Char>
std::vector<std::basic_string<Char>> merge_environment(
    std::vector<std::basic_string<Char>> inherited,
    const std::vector<std::pair<std::basic_string<Char>, std::basic_string<Char>>>& additions,
    name_case names);

}  // namespace platform
