/*
 * Pairs the id check with a start-time comparison to detect a reused id.
 */
#include "platform/process_liveness.h"

namespace platform {

bool is_process_running(process_id pid, std::optional<std::uint64_t> start) noexcept {
    if (!is_process_alive(pid)) {
        return false;
    }
    if (!start) {
        return true;
    }
    const auto now = process_start_time(pid);
    // Recorded 500 against 900 now means another process holds the id.
    return !now || *now == *start;
}

}  // namespace platform
