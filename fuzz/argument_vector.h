// Argument vectors made from fuzz input, shared by the command-line target
// and the check against the system's own parser.
//
//   const auto words = fuzz::wide_argument_vector(bytes);
//   const std::wstring line = platform::windows_command_line(words);
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The words of `bytes`: a NUL byte ends a word, so a command line never holds
// one. The first word is the program: its double quotes are dropped, as a
// program path has none. There is always a program, empty when `bytes` is.
std::vector<std::string> argument_vector(std::string_view bytes);

// The same with UTF-16 code units: a byte below 0xff is the unit of the same
// value, and 0xff takes the next two bytes (low first) as one unit, so that
// any unit, unpaired surrogates included, can occur.
std::vector<std::wstring> wide_argument_vector(std::string_view bytes);

// Splits `line` the way the C runtime's start-up code documents it:
//  - the program: up to the next blank or tab, or between double quotes,
//    where nothing is escaped;
//  - then words separated by blanks and tabs, where double quotes group text
//    and are dropped; 2n backslashes and a quote give n backslashes and a
//    quote that groups, 2n+1 backslashes and a quote give n backslashes and
//    a literal quote; backslashes before anything else are literal; inside
//    quotes, two quotes give one literal quote.
template <class Char>
std::vector<std::basic_string<Char>> split_windows_command_line(std::basic_string_view<Char> line);

extern template std::vector<std::string> split_windows_command_line<char>(std::string_view);
extern template std::vector<std::wstring> split_windows_command_line<wchar_t>(std::wstring_view);

}  // namespace fuzz
