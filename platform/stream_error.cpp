/*
 * Turns the calling thread's errno into an error code.
 */
#include "platform/stream_error.h"

#include <cerrno>

namespace platform {

std::error_code last_stream_error() noexcept {
    const int code = errno;
    // Code 0 would test as success, hiding the failure from the caller.
    return code != 0 ? std::error_code(code, std::generic_category())
                     : std::make_error_code(std::errc::io_error);
}

}  // namespace platform
