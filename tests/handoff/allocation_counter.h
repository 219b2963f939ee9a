// Counts the heap allocations made through operator new in this test
// program, so that a test can prove a call allocates nothing.
#pragma once

#include <cstddef>

namespace handoff_tests {

// Allocations made by the calling thread so far.
std::size_t allocations_on_this_thread();

}  // namespace handoff_tests
