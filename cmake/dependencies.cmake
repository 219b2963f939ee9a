# Third-party packages, all from the distribution's packages.
#
# A cross build may not see the host's /usr/include (its headers are for the
# host's C library, not the target's). There the header-only libraries are
# reached through a directory of this build tree that holds only them, and
# GoogleTest is built from the source the distribution ships.
if(CMAKE_CROSSCOMPILING)
    set(host_include_dir /usr/include)
    set(staged_include_dir ${CMAKE_BINARY_DIR}/third-party/include)
    file(MAKE_DIRECTORY ${staged_include_dir})
    foreach(header_dir IN ITEMS nlohmann CLI)
        if(NOT EXISTS ${host_include_dir}/${header_dir})
            message(FATAL_ERROR "${host_include_dir}/${header_dir} is missing: run scripts/install-deps")
        endif()
        file(CREATE_LINK ${host_include_dir}/${header_dir} ${staged_include_dir}/${header_dir}
             SYMBOLIC)
    endforeach()

    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json CLI11::CLI11 PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${staged_include_dir})
else()
    find_package(nlohmann_json 3.10 REQUIRED)
    find_package(CLI11 2.0 REQUIRED)
endif()

if(MURL_BUILD_TESTS)
    if(CMAKE_CROSSCOMPILING)
        set(googletest_source_dir /usr/src/googletest)
        if(NOT EXISTS ${googletest_source_dir}/CMakeLists.txt)
            message(FATAL_ERROR "${googletest_source_dir} is missing: run scripts/install-deps")
        endif()
        set(INSTALL_GTEST OFF)
        set(BUILD_GMOCK ON)
        # SYSTEM: the tests include GoogleTest's headers without our warnings.
        add_subdirectory(${googletest_source_dir} ${CMAKE_BINARY_DIR}/third-party/googletest
                         EXCLUDE_FROM_ALL SYSTEM)
    else()
        find_package(GTest REQUIRED)
    endif()
    include(GoogleTest)
endif()

if(MURL_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
