// The suite's entry: hands the command line and the registry to GoogleTest,
// and holds every case to leaving the process's environment and working
// directory as it found them. HANDOFF_KEEP_SANDBOX=1 keeps the temporary
// directories of failing cases (README.md).
#include <gtest/gtest.h>

#include "fixtures/process_state_guard.h"
#include "platform/environment.h"
#include "registry.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The one setting the suite reads at run time, and only here: keep the
    // throw-away directories of failing cases for a look inside.
    const bool keep_failed_directories = platform::environment_value("HANDOFF_KEEP_SANDBOX") == "1";
    handoff_integration::register_cases(keep_failed_directories);
    // After the default printer, so that the printer reports what it adds.
    testing::UnitTest::GetInstance()->listeners().Append(
        new handoff_integration::process_state_guard);
    return RUN_ALL_TESTS();
}
