# Toolchain: 64-bit Windows programs built with mingw-w64 (posix threads) on
# a Linux host, and run under wine wherever the build runs what it built
# (ctest, test discovery).
#
#   cmake --preset windows
#   cmake -B build/win -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

# Headers, libraries and packages come from the mingw-w64 tree only, never from
# the host's /usr: third-party code the build needs is provided explicitly
# (cmake/dependencies.cmake). Programs (build tools) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread are linked in, so that every .exe runs
# as it is, without DLLs from the cross compiler's package beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Every program the build runs goes through wine, in a prefix of this build
# tree's own, made on first use (see run-under-wine).
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/run-under-wine ${CMAKE_BINARY_DIR}/wine-prefix)

# Wine shows the host's root directory as drive Z:. The tests learn the paths
# of the programs they run in that form (cmake/program_path.cmake).
