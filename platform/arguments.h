// This process's command line as UTF-8 text.
//
//   int main(int argc, char** argv) {
//       const std::vector<std::string> args = platform::command_line_arguments(argc, argv);
//
// Every argument comes back unchanged, program name first, split as every
// other program built with the system's C runtime splits its command line.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Returns the command-line arguments, program name first, as UTF-8 text.
// POSIX: `argv` as it is (argc entries). Windows: `argc` and `argv` are
// ignored, since they are in the ANSI code page; the arguments are the C
// runtime's own wide split of the command line, the one a `wmain` receives
// (so `"say ""hi"" now"` is the one argument `say "hi" now`), without
// wildcard expansion; an unpaired surrogate becomes U+FFFD. Loads no library
// beyond the C runtime. Never throws except for memory exhaustion.
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace platform
