// Errors on their way to the user: what failed, why, and the exit code.
//
//   throw murl::failure("reading " + path_text, error);
//   throw murl::make_usage_failure("invalid agent id '" + id + "'", "expected ...");
//
// Commands throw; the entry point catches, prints `murl: <what>: <why>` on
// standard error and exits with the code (murl::report). A line that is no
// error goes through murl::note. Errors of the store
// (store::error) become failures here, so that every diagnostic murl writes
// has that one form.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "murl/exit_status.h"
#include "platform/error_text.h"
#include "store/error.h"

namespace murl {

class failure : public std::runtime_error {
public:
    failure(const std::string& what_failed, const std::string& why, int code = exit_status::failure)
        : std::runtime_error(what_failed + ": " + why), code_(code) {}

    // Exit code 1 with the operating system's own message as the reason.
    failure(const std::string& what_failed, const std::error_code& error)
        : failure(what_failed, platform::error_text(error)) {}

    // What the store reports, in words: "<context>: <action> <entry>" failed
    // for the store's reason; without `context`, "<action> <entry>".
    explicit failure(const store::error& error, const std::string& context = {});

    int code() const noexcept { return code_; }

private:
    int code_;
};

// The failure for a command line that murl does not understand: exit code 64.
inline failure make_usage_failure(const std::string& what, const std::string& expected) {
    return failure(what, expected, exit_status::usage);
}

// Writes `murl: <what>: <why>` and a line break to `err`, as printable text
// (murl::printable); returns the exit code.
int report(const failure& error, std::ostream& err);

// Writes a note that is not an error, `text` and a line break, to `err` as
// printable text, and flushes it. A note says what murl did or what waits
// ("poll bob: 3 more waiting for the next pulse ...", "No murls."), in the
// words its help and the README give. With report, the one other shape of a
// line murl writes on standard error; only the texts the handoff protocol
// fixes ("HANDOFF:", "HANDOFF_DEFER:") are written otherwise.
void note(std::string_view text, std::ostream& err);

// `text` made safe to echo in a diagnostic: each control character (bytes
// 0x00 to 0x1F and 0x7F, and the UTF-8 forms of U+0080 to U+009F) and each
// byte that is not part of well-formed UTF-8 is shown as `\xNN` (two lower-case
// hex digits per byte, so ESC reads `\x1b`); everything else, backslashes
// included, is kept. Outside text (ids, paths, arguments) can then neither
// steer the terminal nor forge a line of its own.
std::string printable(std::string_view text);

}  // namespace murl
