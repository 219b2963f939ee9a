# murl_target_warnings(<target>): the warning set every target of the tree builds with.
function(murl_target_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough
        -Wmissing-declarations)
    if(MURL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
