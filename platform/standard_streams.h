// This process's standard input and output as byte streams.
//
//   platform::use_binary_standard_streams();   // once, before any output
//   std::error_code error;
//   const std::string text = platform::read_standard_input(limit + 1, error);
//   platform::write_standard_output("done\n", error);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Makes standard input, output and error pass bytes unchanged: on Windows it
// turns off the C runtime's text mode (which writes "\r\n" for "\n" and stops
// reading at Ctrl-Z); on POSIX there is nothing to do. On Windows a standard
// output or error that is a console is written as UTF-16 (WriteConsoleW), so
// that the console shows the UTF-8 text as written whatever its code page
// (std::cerr writes through a buffer of this layer then); a pipe or a file
// gets the bytes unchanged. Call before the streams are used. Not
// thread-safe.
void use_binary_standard_streams() noexcept;

// Reads standard input to its end, or until `most` bytes are read, and
// returns them: a caller that allows n bytes asks for n + 1 to see the excess
// without reading on, so that an endless input (/dev/zero) cannot hold it or
// grow its memory. On failure sets `error` and returns what was read so far.
std::string read_standard_input(std::size_t most, std::error_code& error);

// Whether standard input is a terminal (a console on Windows), where a reader
// waits for a person to type. Never throws.
bool standard_input_is_terminal() noexcept;

// Whether standard output is a terminal (a console on Windows), where what
// is written is shown to a person; a pipe, a file or a device (/dev/null,
// NUL) is none. Never throws.
bool standard_output_is_terminal() noexcept;

// Writes every byte of `bytes` to standard output, unbuffered, resuming after
// interruptions and short writes. On failure sets `error` (the operating
// system's reason, such as no space left on the device) and stops; how much
// was written then is unknown. A write to a pipe that nobody reads any more
// is the error "broken pipe" once report_broken_pipes has been called (on
// POSIX; before, it raises SIGPIPE, which ends the process). On a Windows
// console (above), a character whose bytes come in two calls is written
// whole with the second, and bytes that are not UTF-8 show as U+FFFD.
void write_standard_output(std::string_view bytes, std::error_code& error);

// Makes a write to a pipe that nobody reads fail with the error "broken pipe"
// (EPIPE) instead of ending this process by SIGPIPE, so that it can be
// reported like any failed write. POSIX catches SIGPIPE with a handler that
// does nothing, rather than ignoring it: a caught signal goes back to its
// default in every program this process starts (exec), an ignored one would
// stay ignored there. Windows has no such signal: a write to a closed pipe
// fails already. Call once, early. Not thread-safe.
void report_broken_pipes() noexcept;

}  // namespace platform
