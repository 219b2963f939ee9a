# murl_corpus_path(<out_var> <target>)
#   The corpus directory of a fuzz target as the test programs of this build
#   open it: under wine, the host's root directory is drive Z:.
function(murl_corpus_path out_var target)
    set(path ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
    if(WIN32 AND CMAKE_CROSSCOMPILING)
        string(REPLACE "/" "\\" path "Z:${path}")
    endif()
    set(${out_var} "${path}" PARENT_SCOPE)
endfunction()
