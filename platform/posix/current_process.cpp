/*
 * Returns getpid's result as a process_id; getpid has no failure.
 */
#include "platform/current_process.h"

#include <unistd.h>

namespace platform {

process_id current_process_id() noexcept {
    return static_cast<process_id>(::getpid());
}

}  // namespace platform
