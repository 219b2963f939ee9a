// The exit statuses of murl, the same for every command.
#pragma once

namespace murl::exit_status {

inline constexpr int ok = 0;
// Something failed; the duplicate-listener refusal is one of these.
inline constexpr int failure = 1;
// `poll` under a wrapper found a newer murl and left the switch to the wrapper.
inline constexpr int handoff_deferred = 2;
// `poll` without --psyche waited one pulse and no message came.
inline constexpr int pulse_elapsed = 3;
// The command line was not understood.
inline constexpr int usage = 64;

}  // namespace murl::exit_status
