// Errors on their way to the user: what failed, why, and the exit code.
//
//   throw murl::failure("reading " + path_text, error.message());
//   throw murl::make_usage_failure("invalid agent id '" + id + "'", "expected ...");
//
// Commands throw; the entry point catches, prints `murl: <what>: <why>` on
// standard error and exits with the code (murl::report).
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "murl/exit_status.h"

namespace murl {

class failure : public std::runtime_error {
public:
    failure(std::string what_failed, std::string why, int code = exit_status::failure)
        : std::runtime_error(what_failed + ": " + why), code_(code) {}

    // Exit code 1 with the operating system's own message as the reason.
    failure(std::string what_failed, const std::error_code& error)
        : failure(std::move(what_failed), error.message()) {}

    int code() const noexcept { return code_; }

private:
    int code_;
};

// The failure for a command line that murl does not understand: exit code 64.
inline failure make_usage_failure(std::string what, std::string expected) {
    return failure(std::move(what), std::move(expected), exit_status::usage);
}

// Writes `murl: <what>: <why>` and a line break to `err`; returns the exit code.
int report(const failure& error, std::ostream& err);

}  // namespace murl
