#include "platform/process_liveness.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace platform {

bool is_process_alive(process_id pid) noexcept {
    // 0 and negative values address process groups, not a process.
    if (pid == 0 || pid > static_cast<process_id>(std::numeric_limits<pid_t>::max())) {
        return false;
    }
    if (::kill(static_cast<pid_t>(pid), 0) == 0) {
        return true;
    }
    // EPERM: the process exists but belongs to someone else.
    return errno == EPERM;
}

}  // namespace platform
