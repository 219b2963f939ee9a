// One case of the handoff integration suite: a function without arguments or
// result, and where it is defined.
//
//   const suite_case my_case_name([] {
//       ASSERT_TRUE(...) << "what was expected";
//   });
//
// A case passes by returning and fails through a GoogleTest assertion; what it
// holds is released on the way out either way. Cases share no mutable state
// and may run at the same time on different threads.
#pragma once

#include <source_location>

namespace handoff_integration {

struct suite_case {
    // Records the definition's own location, for the harness's reports.
    suite_case(void (*body)(), std::source_location where = std::source_location::current())
        : run(body), location(where) {}

    void (*run)();
    std::source_location location;
};

}  // namespace handoff_integration
