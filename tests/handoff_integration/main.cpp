// The suite's entry: hands the command line and the registry to GoogleTest,
// and holds every case to leaving the process's environment and working
// directory as it found them.
#include <gtest/gtest.h>

#include "fixtures/process_state_guard.h"
#include "registry.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    handoff_integration::register_cases();
    // After the default printer, so that the printer reports what it adds.
    testing::UnitTest::GetInstance()->listeners().Append(
        new handoff_integration::process_state_guard);
    return RUN_ALL_TESTS();
}
