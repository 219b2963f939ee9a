// Waiting, within a bound, for processes a test started or adopted. POSIX
// only (built on systems other than Windows).
//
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

namespace handoff_integration {

// The pid of the one child of the running process `pid`, in this process's
// pid namespace, once it has one (Linux: /proc/<pid>/task/<pid>/children);
// 0 when it has none within `limit`.
pid_t only_child_of(pid_t pid, std::chrono::steady_clock::duration limit);

// Waits at most `limit` for `pid`, a child of this process or an orphan it
// adopted, to end, and returns its wait status. When it does not end in time
// it is killed (SIGKILL) and reaped, and there is no result.
std::optional<int> ends_within(pid_t pid, std::chrono::steady_clock::duration limit);

}  // namespace handoff_integration
