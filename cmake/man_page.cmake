# The man page, murl.1, made each time murl is linked by murl itself
# (`murl __man`, murl/man_page.h), from the same rows and words as its --help
# (cmake/write-man-page.cmake): the help is the one source of the words.
# Included by murl/CMakeLists.txt once the murl target exists (a step after
# the link belongs to the folder of the target); sets murl_man_page, the
# page's path, there and in the top folder, for cmake/install.cmake.
#
# Windows has no man, so its build makes none. Elsewhere a page that cannot
# be made fails murl's build, so that no install or package goes without it.
if(WIN32)
    return()
endif()

set(murl_man_page ${PROJECT_BINARY_DIR}/murl.1)
set(murl_man_page ${murl_man_page} PARENT_SCOPE)
add_custom_command(TARGET murl POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMURL=$<TARGET_FILE:murl> -DNAME=${PROJECT_DESCRIPTION}
            -DOUTPUT=${murl_man_page} -P ${PROJECT_SOURCE_DIR}/cmake/write-man-page.cmake
    BYPRODUCTS ${murl_man_page}
    COMMENT "Writing the man page murl.1 from murl's help"
    VERBATIM)
