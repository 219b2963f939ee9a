// Why a file stream operation failed. The standard streams only say that it
// failed; the C library's errno, set by the call that failed beneath them, is
// the best account of the cause there is.
//
//   errno = 0;
//   std::ofstream out(path, std::ios::binary);
//   ...
//   if (!out) { throw some_error("writing " + name, platform::last_stream_error()); }
#pragma once

#include <system_error>

namespace platform {

// The cause of the stream failure that has just happened: errno as a generic
// error, or std::errc::io_error when errno is 0 (the stream failed without a
// system call failing). Clear errno before the stream operation, so that an
// older error is not reported for it. Never throws. Thread-safe: errno is
// each thread's own.
std::error_code last_stream_error() noexcept;

}  // namespace platform
