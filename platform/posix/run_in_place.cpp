/*
 * Empties the output buffers, then replaces the process image.
 */
#include "platform/run_in_place.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "platform/posix/exec_arguments.h"

namespace platform {

run_in_place_failure run_in_place(const process_spec& spec) {
    // A successful execve discards this memory, and output still buffered in it would be lost.
    std::cout.flush();
    std::cerr.flush();
    (void)std::fflush(nullptr);

    const posix::exec_arguments exec(spec);
    ::execve(exec.program(), exec.argv(), exec.envp());
    return {"exec", std::error_code(errno, std::generic_category())};
}

}  // namespace platform
