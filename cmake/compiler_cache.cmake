# Compiles through ccache when it is installed (scripts/install-deps installs
# it), so a build that has been made once on this machine, in this folder or
# in any other clone of the tree, is mostly taken from the cache.
#
#   cmake --preset asan                      uses ccache when it is found
#   cmake --preset asan -DMURL_CCACHE=OFF    compiles everything
#
# A clone in another folder hits the cache because paths below the source
# folder (the build trees included) are handed to the compiler relative to
# it (base_dir) and the working directory is left out of the key (hash_dir
# off); only debug information then names the folder the object was first
# built in. Set before the languages are enabled, so that every compiler of
# the build, the cross compiler and clang included, goes through it. A
# launcher set on the command line is kept.
option(MURL_CCACHE "Compile through ccache when it is installed" ON)
if(MURL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    find_program(MURL_CCACHE_PROGRAM ccache)
    if(MURL_CCACHE_PROGRAM)
        set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
                     ${MURL_CCACHE_PROGRAM})
        foreach(language IN ITEMS C CXX)
            set(CMAKE_${language}_COMPILER_LAUNCHER ${launcher})
        endforeach()
    endif()
endif()
