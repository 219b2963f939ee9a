# murl_target_warnings(<target>): the warning set every target of the tree builds with.
function(murl_target_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough
        -Wmissing-declarations)
    # GCC 12 reports overlapping copies inside std::string concatenation that
    # cannot happen (its bug 105329), at -O2 and above only.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(MURL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
