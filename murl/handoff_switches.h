// The environment variables that steer murl's handoff behaviour: on-off
// switches, and the pid that a relay passes to the handoff child it starts.
#pragma once

#include <optional>
#include <string_view>

#include "platform/current_process.h"

namespace murl {

// Names of the switches.
inline constexpr std::string_view trampoline_guard_variable = "TREL_TRAMPOLINE_GUARD";
inline constexpr std::string_view handoff_child_variable = "MURL_HANDOFF_CHILD";
inline constexpr std::string_view under_wrapper_variable = "MURL_UNDER_WRAPPER";
// Set by a relay on its handoff child: the relay's own pid, by which the
// child tells whether the relay still stands for it (platform::end_with_parent).
inline constexpr std::string_view relay_pid_variable = "MURL_RELAY_PID";

struct handoff_switches {
    // Never forward the command line to a newer murl at start-up. Set on the
    // process a start-up forward starts, so that it cannot forward again.
    bool trampoline_guard = false;
    // This process was started by a listener handing its agent id over: the
    // registration it finds is its parent's, not a duplicate.
    bool handoff_child = false;
    // A wrapper supervises this process and switches to a newer murl itself:
    // no start-up forward, and `poll` defers instead of relaying.
    bool under_wrapper = false;
};

// Whether this run may forward its command line to a newer murl at start-up:
// neither guarded nor under a wrapper.
inline bool may_forward_at_start_up(const handoff_switches& switches) {
    return !switches.trampoline_guard && !switches.under_wrapper;
}

// Reads the switches from the environment. A switch is on when its variable
// is set to "1", and off for any other value.
handoff_switches read_handoff_switches();

// The relay's pid from MURL_RELAY_PID: no result when it is unset, or is not
// a decimal number from 1 to the largest process id (digits only).
std::optional<platform::process_id> read_relay_pid();

}  // namespace murl
