/*
 * Lays additions over an inherited list of environment entries. For each addition,
 * merge_environment drops the entries whose name matches, as name_of and same_name judge it, and
 * appends the new one at the end. A replaced variable therefore loses its old position.
 */
#include "platform/child_environment.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/ascii.h"

namespace platform {
namespace {

template <class Char>
bool same_name(std::basic_string_view<Char> a, std::basic_string_view<Char> b, name_case names) {
    if (names == name_case::sensitive) {
        return a == b;
    }
    return std::ranges::equal(a, b,
                              [](Char x, Char y) { return ascii_upper(x) == ascii_upper(y); });
}

// The name of a "NAME=VALUE" entry. The search starts past the first
// character so that Windows' hidden `=C:=...` entries keep their own name.
template <class Char>
std::basic_string_view<Char> name_of(const std::basic_string<Char>& entry) {
    // For "=C:=C:\x" the search from index 1 finds the sign at 3, giving the name "=C:"; a search
    // from 0 would give an empty name.
    const std::size_t equals = entry.find(ascii_unit<Char>('='), 1);
    return std::basic_string_view<Char>(entry).substr(0, equals);
}

}  // namespace

template <class Char>
std::vector<std::basic_string<Char>> merge_environment(
    std::vector<std::basic_string<Char>> inherited,
    const std::vector<basic_environment_variable<Char>>& additions, name_case names) {
    for (const auto& [name, value] : additions) {
        const std::basic_string_view<Char> added(name);
        // This removes duplicates too, and entries appended by earlier additions: A=1 followed by
        // A=2 leaves only A=2.
        std::erase_if(inherited, [&](const std::basic_string<Char>& entry) {
            return same_name(name_of(entry), added, names);
        });
        std::basic_string<Char> entry = name;
        entry.push_back(ascii_unit<Char>('='));
        entry.append(value);
        inherited.push_back(std::move(entry));
    }
    return inherited;
}

// The template body is visible only here, so another character type needs its own instantiation.
template std::vector<std::string> merge_environment<char>(std::vector<std::string>,
                                                          const std::vector<environment_variable>&,
                                                          name_case);
template std::vector<std::wstring> merge_environment<wchar_t>(
    std::vector<std::wstring>, const std::vector<basic_environment_variable<wchar_t>>&, name_case);

}  // namespace platform
