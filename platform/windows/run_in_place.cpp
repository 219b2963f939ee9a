#include "platform/run_in_place.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace platform {

run_in_place_failure run_in_place(const process_spec& spec) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);

    std::error_code error;
    const exit_code code = run_standing_in(spec, error);
    if (error) {
        // run_standing_in reports a failed start and a failed wait alike; a
        // child that never ran has no exit code to pass on either way.
        return {"spawn", error};
    }
    std::exit(static_cast<int>(code));
}

}  // namespace platform
