// Ending with the relay: a murl that a relaying listener started to listen in
// its place (a handoff child) must not outlive that relay, or it would hold
// the agent id with no one standing for it.
//
//   const auto relay = relay_pid_from_the_environment();
//   if (!platform::end_with_parent(relay)) {
//       the relay ended before this process could tie itself to it: end now
//   }
//
// Call it first thing, before the process takes anything (a registration, a
// lock) that it would have to give up again.
#pragma once

#include <optional>

#include "platform/current_process.h"

namespace platform {

// How many ancestors end_with_parent looks through for the relay: far more
// than any chain of shims, and about as deep as a session's process tree.
inline constexpr int max_relay_ancestors = 64;

// Asks the system to end this process when its parent ends, and tells whether
// the relay `relay` (its pid, as the relay passed it) is still there to end
// it; false means it has ended already and the caller should end at once.
//
// Linux: PR_SET_PDEATHSIG with SIGKILL, which acts on a parent that ends
// from then on. A parent that ended before has handed this process to a
// reaper (init, or a subreaper) already, so the chain of parents is looked
// up (/proc/<pid>/stat) for `relay`: found as the parent, or further up
// within max_relay_ancestors (a shim script that runs murl without exec sits
// in between; the relay asked for its end as for any child it starts, so the
// relay's end ends the shim, and the shim's end this process), the result is
// true; the chain reaching pid 1 without it is false. Reused pids cannot fool
// this: an ancestor was started before this process, and a process that got
// the relay's pid after the relay ended was started after it. Where the chain
// cannot be followed (a parent in another pid namespace shows as pid 0, a
// stat line that cannot be read, a chain longer than the bound) nothing can
// be told, and the result is true. Only the relay's own child is ended by the
// relay's end: a shim that starts a second shim leaves that one, and what it
// runs, to run on.
//
// Without `relay` (a relay that passes none) the request is made all the
// same, and the result is true.
//
// Other POSIX systems: nothing is asked; true. Windows: nothing is needed,
// and the result is true: a relay puts what it starts in a job object that
// kills every process in it when the relay ends, and everything those
// processes start is in the job too (platform::run_standing_in), a shim's
// murl included.
//
// Never fails otherwise; for the process's one thread at start-up.
bool end_with_parent(std::optional<process_id> relay) noexcept;

}  // namespace platform
