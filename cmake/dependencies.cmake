# Third-party packages, all from the distribution's packages.
find_package(nlohmann_json 3.10 REQUIRED)
find_package(CLI11 2.0 REQUIRED)

if(MURL_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()

if(MURL_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
