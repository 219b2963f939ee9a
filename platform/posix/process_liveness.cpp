#include "platform/process_liveness.h"

#include <signal.h>

#include <cerrno>
#include <limits>

#include "platform/posix/proc_stat.h"

namespace platform {
namespace {

bool is_pid(process_id pid) {
    // 0 and negative values address process groups, not a process.
    return pid != 0 && pid <= static_cast<process_id>(std::numeric_limits<pid_t>::max());
}

// The field of /proc/<pid>/stat that holds when the process started, in
// clock ticks since boot.
constexpr int start_time_field = 22;

}  // namespace

bool is_process_alive(process_id pid) noexcept {
    if (!is_pid(pid)) {
        return false;
    }
    if (::kill(static_cast<pid_t>(pid), 0) == 0) {
        return true;
    }
    // EPERM: the process exists but belongs to someone else.
    return errno == EPERM;
}

std::optional<std::uint64_t> process_start_time(process_id pid) noexcept {
    if (!is_pid(pid)) {
        return std::nullopt;
    }
    return posix::stat_field_of(static_cast<pid_t>(pid), start_time_field);
}

}  // namespace platform
