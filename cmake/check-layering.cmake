# Fails when a layer of the tree includes a header of a layer above it. From
# the bottom up the layers are platform/, handoff/, store/ and murl/; each one may
# include its own headers and those of the layers below.
#
#   cmake -DSOURCE_DIR=<the tree> -P cmake/check-layering.cmake
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "SOURCE_DIR must name the source tree")
endif()

set(layers platform handoff store murl)
list(LENGTH layers layer_count)
math(EXPR last "${layer_count} - 2")
set(violations "")
foreach(index RANGE ${last})
    list(GET layers ${index} layer)
    math(EXPR above "${index} + 1")
    list(SUBLIST layers ${above} -1 higher)
    list(JOIN higher "|" higher_pattern)
    # An include naming a higher layer's folder, also through "../".
    set(upward_include "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*/)?(${higher_pattern})/")
    file(GLOB_RECURSE sources LIST_DIRECTORIES false "${SOURCE_DIR}/${layer}/*")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(h|hpp|c|cc|cpp)$")
            continue()
        endif()
        file(STRINGS "${source}" lines REGEX "${upward_include}")
        foreach(line IN LISTS lines)
            file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
            string(STRIP "${line}" line)
            string(APPEND violations "  ${shown}: ${line}\n")
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "A lower layer includes a higher one (platform/ < handoff/ < store/ < murl/):\n"
                        "${violations}")
endif()
message(STATUS "Layering: platform/ < handoff/ < store/ < murl/, no upward include")
