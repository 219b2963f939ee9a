# Writes the man page of a built murl (cmake/man_page.cmake):
#   cmake -DMURL=<murl> -DNAME=<what murl is, one line> -DOUTPUT=<murl.1>
#         -P cmake/write-man-page.cmake
# murl makes the page itself (`murl __man <NAME>`, murl/man_page.h), from the
# same rows and words as its --help. Fails, saying what failed, when murl
# does or prints no page; OUTPUT is then left as it was.
foreach(variable IN ITEMS MURL NAME OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "write-man-page: -D${variable}=... is required")
    endif()
endforeach()

# The murl just built, never a newer one that the plugin of this machine's
# user may have installed; and the same words in every locale.
set(ENV{TREL_TRAMPOLINE_GUARD} 1)
set(ENV{LC_ALL} C)

execute_process(COMMAND ${MURL} __man ${NAME} OUTPUT_FILE ${OUTPUT}.new ERROR_VARIABLE errors
                RESULT_VARIABLE result)
file(SIZE ${OUTPUT}.new size)
if(NOT result STREQUAL "0" OR size EQUAL 0)
    file(REMOVE ${OUTPUT}.new)
    message(FATAL_ERROR "write-man-page: ${MURL} __man failed (${result}): ${errors}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
