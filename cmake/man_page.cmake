# The man page, murl.1, made each time murl is linked from what murl itself
# says: `murl --help`, and `murl <command> --help` for each command that it
# lists (cmake/write-man-page.cmake). The help is the one source of the words;
# help2man, a Debian package (scripts/install-deps), turns it into a page.
# Included by murl/CMakeLists.txt once the murl target exists (a step after
# the link belongs to the folder of the target); sets murl_man_page, the
# page's path, there and in the top folder, for cmake/install.cmake.
#
# Windows has no man, so its build makes none. Elsewhere a missing help2man
# stops the configuration, and a page that cannot be made fails murl's build,
# so that no install or package goes without it.
if(WIN32)
    return()
endif()

find_program(MURL_HELP2MAN help2man)
if(NOT MURL_HELP2MAN)
    message(FATAL_ERROR "help2man is missing: it makes the man page murl.1 from murl --help. "
                        "Run scripts/install-deps (or apt-get install help2man).")
endif()

set(murl_man_page ${PROJECT_BINARY_DIR}/murl.1)
set(murl_man_page ${murl_man_page} PARENT_SCOPE)
add_custom_command(TARGET murl POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMURL=$<TARGET_FILE:murl> -DHELP2MAN=${MURL_HELP2MAN}
            -DNAME=${PROJECT_DESCRIPTION} -DOUTPUT=${murl_man_page}
            -P ${PROJECT_SOURCE_DIR}/cmake/write-man-page.cmake
    BYPRODUCTS ${murl_man_page}
    COMMENT "Writing the man page murl.1 from murl --help"
    VERBATIM)
