#include "platform/parent_death.h"

#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "platform/posix/proc_stat.h"

namespace platform {

#ifdef __linux__

namespace {

// The field of /proc/<pid>/stat that holds the parent's pid.
constexpr int parent_field = 4;

}  // namespace

bool end_with_parent(std::optional<process_id> relay) noexcept {
    // SIGKILL, as the relay asks for its own child: it cannot be ignored or
    // held back, and the lock of a registration goes with the process.
    (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!relay) {
        return true;
    }
    pid_t ancestor = ::getppid();
    for (int level = 0; level < max_relay_ancestors; ++level) {
        if (ancestor == 0) {
            return true;  // outside this pid namespace: nothing to tell
        }
        if (static_cast<process_id>(ancestor) == *relay) {
            return true;
        }
        if (ancestor == 1) {
            return false;
        }
        const auto parent = posix::stat_field_of(ancestor, parent_field);
        if (!parent) {
            return true;
        }
        ancestor = static_cast<pid_t>(*parent);
    }
    return true;
}

#else

bool end_with_parent(std::optional<process_id>) noexcept {
    return true;
}

#endif

}  // namespace platform
