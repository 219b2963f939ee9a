// The suite's entry: hands the command line and the registry to GoogleTest.
#include <gtest/gtest.h>

#include "registry.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    handoff_integration::register_cases();
    return RUN_ALL_TESTS();
}
