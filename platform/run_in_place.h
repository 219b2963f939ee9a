// Running another program in this process's place: the other program carries
// on with this process's standard handles, and its exit code becomes this
// process's exit code.
//
//   platform::process_spec spec{.program = newer, .arguments = args};
//   spec.environment.push_back({"TREL_TRAMPOLINE_GUARD", "1"});
//   const platform::run_in_place_failure failure = platform::run_in_place(spec);
//   // only reached when the other program could not take this one's place
//
// POSIX: the process image is replaced (execve); the process id stays the
// same. Windows, which cannot replace an image: the program is run with the
// standard handles inherited, standing in for it as platform::run_standing_in
// describes (signals passed on, no child left behind), and this process exits
// with its exit code as soon as it ends. The run keeps this process's working
// directory: `spec.working_directory` is not used.
#pragma once

#include <string_view>
#include <system_error>

#include "platform/process.h"

namespace platform {

// What went wrong when the other program could not take this one's place.
struct run_in_place_failure {
    // The step that failed: "exec" (POSIX) or "spawn" (Windows).
    std::string_view step;
    std::error_code error;
};

// Flushes the C and C++ standard streams, then runs `spec.program` in this
// process's place with `spec.arguments` (the program path itself is passed as
// the new program's own name) and this process's environment with
// `spec.environment` added over it (a name already present is replaced). Does
// not return when the program runs. Returns only on failure, with nothing
// changed but the flushed streams; on Windows it also returns (as "spawn")
// when the child was started but could not be waited for. Not meant for
// multi-threaded callers: on POSIX every other thread ends with the image.
run_in_place_failure run_in_place(const process_spec& spec);

}  // namespace platform
