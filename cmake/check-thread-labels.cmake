# Fails when code that starts threads would escape the thread sanitizer's leg,
# which runs only the tests labelled `threads` (ctest -L threads):
#  - every compiled test source that starts a thread, or includes a test
#    header that does, must have each of its suites labelled `threads`,
#    every test of the suite;
#  - every compiled product source that starts threads or installs a signal
#    handler must be named in CONCURRENT_SOURCES, and the test files named
#    for it there must be labelled the same way.
#
#   cmake -DSOURCE_DIR=<tree> -DBUILD_DIR=<build tree> -DCTEST_COMMAND=<ctest>
#         "-DCONCURRENT_SOURCES=<source>: <test file>...|..." -P cmake/check-thread-labels.cmake
#
# The compiled sources are those of BUILD_DIR/compile_commands.json; the
# labels are the ones ctest reports for BUILD_DIR.
cmake_minimum_required(VERSION 3.25)

foreach(variable IN ITEMS SOURCE_DIR BUILD_DIR CTEST_COMMAND)
    if(NOT ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

set(thread_start "std::thread|std::jthread|std::async|test_thread|pthread_create|CreateThread|_beginthread")
set(product_concurrency "${thread_start}|sigaction")

# The sources this build compiles, relative to the tree.
file(STRINGS "${BUILD_DIR}/compile_commands.json" file_lines REGEX "^ *\"file\": ")
set(compiled "")
foreach(line IN LISTS file_lines)
    string(REGEX REPLACE "^ *\"file\": \"(.*)\",?$" "\\1" path "${line}")
    file(RELATIVE_PATH path "${SOURCE_DIR}" "${path}")
    if(NOT path MATCHES "^\\.\\./")
        list(APPEND compiled "${path}")
    endif()
endforeach()
if(NOT compiled)
    message(FATAL_ERROR "${BUILD_DIR}/compile_commands.json names no source of ${SOURCE_DIR}")
endif()

# What each concurrent product source asks to be labelled.
string(REPLACE "|" ";" entries "${CONCURRENT_SOURCES}")
set(declared "")
foreach(entry IN LISTS entries)
    string(REGEX MATCH "^[ \t\n]*([^: \t\n]+):(.*)$" matched "${entry}")
    set(product "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "[^ \t\n]+" tested_by "${CMAKE_MATCH_2}")
    list(APPEND declared "${product}")
    set("tested_by_${product}" ${tested_by})
endforeach()

# Test headers whose code starts threads: a source that includes one starts
# them too.
file(GLOB_RECURSE test_headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/tests/*.h")
set(threaded_headers "")
foreach(header IN LISTS test_headers)
    file(STRINGS "${SOURCE_DIR}/${header}" hits REGEX "${thread_start}")
    if(hits)
        get_filename_component(name "${header}" NAME)
        string(REPLACE "." "\\." name "${name}")
        list(APPEND threaded_headers "${name}")
    endif()
endforeach()
list(JOIN threaded_headers "|" threaded_header_pattern)
set(test_thread_start "${thread_start}")
if(threaded_header_pattern)
    string(APPEND test_thread_start "|#include \"([^\"]*/)?(${threaded_header_pattern})\"")
endif()

set(required "")
set(problems "")
foreach(source IN LISTS compiled)
    if(source MATCHES "^tests/")
        file(STRINGS "${SOURCE_DIR}/${source}" hits REGEX "${test_thread_start}")
        if(hits)
            list(APPEND required "${source}")
        endif()
        continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" hits REGEX "${product_concurrency}")
    if(NOT hits)
        continue()
    endif()
    if(NOT source IN_LIST declared)
        string(APPEND problems "  ${source} starts threads or handles signals, but no test file is "
                               "named for it in tests/CMakeLists.txt (concurrent_product_sources)\n")
        continue()
    endif()
    list(APPEND required ${tested_by_${source}})
endforeach()
list(REMOVE_DUPLICATES required)

# Test names as ctest lists them: all, and those labelled `threads`.
function(listed_tests out_var)
    execute_process(COMMAND ${CTEST_COMMAND} -N ${ARGN} WORKING_DIRECTORY "${BUILD_DIR}"
                    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "ctest -N ${ARGN} failed in ${BUILD_DIR}")
    endif()
    string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" lines "${listing}")
    list(TRANSFORM lines REPLACE "^Test +#[0-9]+: " "")
    set(${out_var} ${lines} PARENT_SCOPE)
endfunction()
listed_tests(all_tests)
listed_tests(threaded_tests -L threads)

foreach(source IN LISTS required)
    if(NOT EXISTS "${SOURCE_DIR}/${source}")
        string(APPEND problems "  ${source} is named for concurrent product code, but there is no such file\n")
        continue()
    endif()
    if(NOT source IN_LIST compiled)
        continue() # built for another system only
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" definitions REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    set(suites "")
    foreach(definition IN LISTS definitions)
        string(REGEX MATCH "^[A-Z_]+\\( *([A-Za-z0-9_]+)" suite "${definition}")
        list(APPEND suites "${CMAKE_MATCH_1}")
    endforeach()
    list(REMOVE_DUPLICATES suites)
    foreach(suite IN LISTS suites)
        set(of_suite ${all_tests})
        list(FILTER of_suite INCLUDE REGEX "^([^/.]+/)?${suite}\\.")
        if(NOT of_suite)
            string(APPEND problems "  ${source}: ctest lists no test of its suite ${suite}\n")
            continue()
        endif()
        foreach(test IN LISTS of_suite)
            if(NOT test IN_LIST threaded_tests)
                string(APPEND problems "  ${source}: ${test} is not labelled threads (murl_discover_tests THREADED)\n")
                break()
            endif()
        endforeach()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "Code that starts threads would escape the thread sanitizer (ctest -L threads):\n"
                        "${problems}")
endif()
list(LENGTH required file_count)
list(LENGTH threaded_tests test_count)
message(STATUS "Thread labels: ${test_count} tests labelled threads cover ${file_count} files that start "
               "threads or test concurrent code")
