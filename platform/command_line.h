// The Windows command line: how a list of arguments is written as the one
// text that CreateProcessW takes, so that the child's argument parser gives
// back exactly the same arguments.
//
//   std::wstring line = platform::windows_command_line(program_and_arguments);
//
// Pure text work, available on every platform so that its rules are tested
// everywhere; only the Windows process layer uses it to start programs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The longest command line CreateProcessW takes, in UTF-16 units, its
// terminating NUL included: 32,766 units of text. The system keeps the line
// as a counted string whose size in bytes is 16 bits wide. Windows refuses a
// longer line (ERROR_FILENAME_EXCED_RANGE); wine starts the program with the
// line cut to this length.
inline constexpr std::size_t windows_command_line_limit = 32767;

// Quotes one argument by the rules of the standard Windows argument parser:
// an argument with no blank, tab, line break or double quote (and not empty)
// is written as it is; any other is put between double quotes, each quote
// inside escaped with a backslash, and the backslashes that precede a quote
// or the closing quote doubled. Backslashes elsewhere stay as they are.
template <class Char>
std::basic_string<Char> quote_windows_argument(std::basic_string_view<Char> argument);

// Joins the program and its arguments, each quoted, separated by one blank.
// The program (the first element) is always put between double quotes: the
// parser reads it without escapes, and a program path holds no double quote.
template <class Char>
std::basic_string<Char> windows_command_line(const std::vector<std::basic_string<Char>>& words);

}  // namespace platform
