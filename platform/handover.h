// Handing this process over to another program: the other program carries on
// with this process's standard handles and its exit code becomes this
// process's exit code.
//
//   platform::process_spec spec{.program = newer, .arguments = args};
//   spec.environment.push_back({"TREL_TRAMPOLINE_GUARD", "1"});
//   const platform::handover_failure failure = platform::hand_over(spec);
//   // only reached when the handover did not happen
//
// POSIX: the process image is replaced (execve); the process id stays the
// same. Windows, which cannot replace an image: the program is run with the
// standard handles inherited (platform::run_inheriting) and this process exits
// with its exit code as soon as it ends.
#pragma once

#include <string_view>
#include <system_error>

#include "platform/process.h"

namespace platform {

// What went wrong in a handover that did not happen.
struct handover_failure {
    // The step that failed: "exec" (POSIX) or "spawn" (Windows).
    std::string_view step;
    std::error_code error;
};

// Flushes the C and C++ standard streams, then hands over to `spec.program`
// with `spec.arguments` (the program path itself is passed as the new
// program's own name) and this process's environment with `spec.environment`
// added over it (a name already present is replaced). Does not return when the
// handover happens. Returns only on failure, with nothing changed but the
// flushed streams; on Windows it also returns (as "spawn") when the child was
// started but could not be waited for. Not meant for multi-threaded callers:
// on POSIX every other thread ends with the image.
handover_failure hand_over(const process_spec& spec);

}  // namespace platform
