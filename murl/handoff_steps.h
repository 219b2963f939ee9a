// The three ways murl hands control to a newer murl installed through the
// host's plugin, and the lookup that finds one.
//
//   const auto newer = murl::find_newer_murl(homes, switches);
//   if (newer && !switches.trampoline_guard && !switches.under_wrapper) {
//       murl::forward_at_start_up(*newer, arguments);
//   }
//
// 1. At start-up (before the command line is parsed), unless guarded or under
//    a wrapper: forward the whole command line to the newer binary, announced
//    on standard error as "HANDOFF: trampoline -> <path>". The forwarded run
//    gets TREL_TRAMPOLINE_GUARD=1 so it cannot forward again.
// 2. In `poll`, under a wrapper: defer, "HANDOFF_DEFER:<id> newer=<path>",
//    and leave the switch to the wrapper (exit code 2).
// 3. In `poll`, otherwise (the start-up forward was guarded, or the newer
//    murl appeared while this one waited): relay,
//    "HANDOFF:<id> target=<path>", running the newer binary as a handoff
//    child (MURL_HANDOFF_CHILD=1) with the same poll options but --setup.
//
// A handoff child takes none of these steps, whatever the manifest says: a
// chain of handoffs is one hop long, so that an install whose murl leads back
// to this one (a shim script, two murls naming each other) cannot loop.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "murl/handoff_switches.h"
#include "murl/home_directories.h"
#include "murl/poll_options.h"

namespace murl {

// The largest plugin manifest murl reads; a real one is a few kilobytes.
inline constexpr std::size_t max_manifest_bytes = std::size_t{1} << 20;

// The newer murl, when the host's plugin manifest names an install directory
// holding a murl executable that is not the running one
// (handoff::find_pending_install). No result for a handoff child, which ends
// the one hop a handoff may take. No result, silently, when there is no home,
// no manifest, no valid one, or the running executable cannot be found. No
// result either, with one line on standard error the first time in a run
// ("murl: plugin manifest <path>: <why>; no handoff"), when the manifest is
// not a regular file (a FIFO, a device, a directory), is larger than
// max_manifest_bytes, or cannot be read: it never stops the command.
std::optional<std::filesystem::path> find_newer_murl(const home_directories& homes,
                                                     const handoff_switches& switches);

// Announces and performs the start-up forward of `arguments` (program name
// first; it is replaced by `newer`). Does not return when the forward
// happens; when it fails, reports "murl: trampoline <step> failed: <why>" and
// returns, and the caller runs the command itself. A command line longer than
// the system passes on whole (platform::overlong_command_line_of: Windows,
// 32,767 UTF-16 units) is not forwarded: it reports "murl: trampoline to
// <path>: <why>; running this murl instead", without the announcement, and
// returns.
void forward_at_start_up(const std::filesystem::path& newer,
                         const std::vector<std::string>& arguments);

// Writes the defer tag for `id` and returns exit code 2.
int defer_to_wrapper(const std::string& id, const std::filesystem::path& newer);

// The command line a relayed listener passes on, made from its parsed
// options rather than from the words it was given: "poll", the id, the mode,
// then each row of murl::poll_option_rows that is passed on, in its one form:
// a flag when set ("--psyche", "--json", so that the newer murl prints what
// was asked for), a number always ("--pulse-interval" with the pulse). Never
// --setup, in any of its forms, which would wipe the inbox handed over.
std::vector<std::string> handoff_child_arguments(const poll_options& options);

// Announces the relay, runs `newer` with handoff_child_arguments(options),
// with MURL_HANDOFF_CHILD=1, MURL_RELAY_PID=<this process's pid> (by which
// the child ends when this process has ended before it could tie itself to
// it: platform::end_with_parent) and this process's standard handles, standing in
// for it (platform::run_standing_in: the signals that ask this process to end
// are passed on, the child does not outlive this process), and returns its
// exit code, or 128 + n when a signal n ended it. When it cannot be started, reports why and
// returns no result: the caller listens itself. So too, without the
// announcement, when its command line is longer than the system passes on
// whole.
std::optional<int> relay_to_newer(const poll_options& options, const std::filesystem::path& newer);

}  // namespace murl
