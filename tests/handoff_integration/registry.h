// The suite's registry: the fixed table of its cases, in ascending byte order
// of their names, as the harness lists and runs them.
#pragma once

namespace handoff_integration {

// Registers every case with GoogleTest under the test suite name
// "handoff_integration", each with its defining file and line. With
// `keep_failed_directories` a failing case leaves its temporary directories
// on disk. Call once, after testing::InitGoogleTest and before RUN_ALL_TESTS.
void register_cases(bool keep_failed_directories);

}  // namespace handoff_integration
