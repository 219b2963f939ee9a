// Windows has no SIGPIPE: a write to a pipe that nobody reads fails already
// (ERROR_NO_DATA), and is reported like any failed write.
#include "platform/standard_streams.h"

namespace platform {

void report_broken_pipes() noexcept {}

}  // namespace platform
