// This process's command line as UTF-8 text.
//
//   int main(int argc, char** argv) {
//       const std::vector<std::string> args = platform::command_line_arguments(argc, argv);
//
// Every argument comes back unchanged, program name first.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Returns the command-line arguments, program name first, as UTF-8 text.
// POSIX: `argv` as it is (argc entries). Windows: `argc` and `argv` are
// ignored, since they are in the ANSI code page; the command line is read
// with GetCommandLineW and split with CommandLineToArgvW, the rules every C
// runtime uses; an unpaired surrogate becomes U+FFFD. Never throws except for memory exhaustion.
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace platform
