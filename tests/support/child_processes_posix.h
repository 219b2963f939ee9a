// Starting a process in the background, and waiting, within a bound, for
// processes a test started or adopted. POSIX only (built on systems other
// than Windows).
//
//   const pid_t relay = start_child(command.process(), {nothing, nothing, nothing});
//   const pid_t murl = only_child_of(relay, std::chrono::seconds(30));
//   ::kill(relay, SIGKILL);
//   const auto ended = ends_within(murl, std::chrono::seconds(5));
//   EXPECT_TRUE(ended && WIFSIGNALED(*ended));
//
// A process that another one started comes to this process, so that it can be
// waited for here, only when the one that started it has ended and this
// process asked to adopt orphans (prctl PR_SET_CHILD_SUBREAPER, Linux).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "run_captured.h"

namespace handoff_integration {

// The descriptors of this process that a started child takes as its standard
// input, output and error.
struct child_streams {
    int in;
    int out;
    int err;
};

// Starts `spec` as a child of this process, with the environment of
// run_captured (this process's, the additions over it), `streams`
// as its standard streams, and the words of `prefix` before its program (a
// program of /usr/bin that runs the rest, as `unshare --pid`). Returns its
// pid without waiting; the caller waits for it. A child that cannot run the
// program ends with 127. Throws fixture_error when no child can be made.
pid_t start_child(const platform::process_spec& spec, child_streams streams,
                  const std::vector<std::string>& prefix = {});

// The pid of the one child of the running process `pid`, in this process's
// pid namespace, once it has one (Linux: /proc/<pid>/task/<pid>/children);
// 0 when it has none within `limit`.
pid_t only_child_of(pid_t pid, std::chrono::steady_clock::duration limit);

// Waits at most `limit` for `pid`, a child of this process or an orphan it
// adopted, to end, and returns its wait status. When it does not end in time
// it is killed (SIGKILL) and reaped, and there is no result.
std::optional<int> ends_within(pid_t pid, std::chrono::steady_clock::duration limit);

}  // namespace handoff_integration
