// The words for an error code, as UTF-8: the one place that turns a
// std::error_code into the reason murl shows.
//
//   throw murl::failure("reading " + path_text, platform::error_text(error));
#pragma once

#include <string>
#include <system_error>

namespace platform {

// The reason `error` stands for, in UTF-8, without a final full stop or line
// break. On Windows a system error (std::system_category) is worded by the
// system in the user's language (FormatMessageW, converted from UTF-16), where
// the C++ library's message() gives the ANSI code page's bytes; every other
// code, and every code on POSIX, is its own message(). Never throws but for
// memory exhaustion. Thread-safe.
std::string error_text(const std::error_code& error);

}  // namespace platform
