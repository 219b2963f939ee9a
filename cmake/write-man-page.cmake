# Writes the man page of a built murl (cmake/man_page.cmake):
#   cmake -DMURL=<murl> -DHELP2MAN=<help2man> -DNAME=<what murl is, one line>
#         -DOUTPUT=<murl.1> -P cmake/write-man-page.cmake
# help2man makes the page from `murl --help` and `murl --version`; a section
# COMMANDS holds `murl <command> --help` of every command that `murl --help`
# lists, word for word. Fails, saying what failed, when murl or help2man does
# or murl lists no command; OUTPUT is then left as it was.
foreach(variable IN ITEMS MURL HELP2MAN NAME OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "write-man-page: -D${variable}=... is required")
    endif()
endforeach()

# The murl just built, never a newer one that the plugin of this machine's
# user may have installed; and the same words in every locale.
set(ENV{TREL_TRAMPOLINE_GUARD} 1)
set(ENV{LC_ALL} C)

# murl_help(<variable> <argument>...): the help murl prints for the arguments.
function(murl_help variable)
    execute_process(COMMAND ${MURL} ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors
                    RESULT_VARIABLE result)
    if(NOT result STREQUAL "0")
        string(JOIN " " asked ${ARGN})
        message(FATAL_ERROR "write-man-page: ${MURL} ${asked} failed (${result}): ${errors}")
    endif()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The commands, as `murl --help` lists them under "Subcommands:", one a line.
murl_help(help --help)
string(REGEX MATCH "\nSubcommands:\n(  [^\n]+\n)+" listed "${help}")
string(REGEX MATCHALL "\n  [^ \n]+" commands "${listed}")
list(TRANSFORM commands STRIP)
if(NOT commands)
    message(FATAL_ERROR "write-man-page: ${MURL} --help lists no commands:\n${help}")
endif()

# Each command's help as it prints, in a block of its own: every line starts
# with \& so that roff takes no line for a request (".", "'") and help2man no
# line for a section of this file ("[...]"); backslashes and dashes are
# written as roff wants them.
set(include_text "[COMMANDS]\n")
foreach(command IN LISTS commands)
    murl_help(command_help ${command} --help)
    string(REPLACE "\\" "\\e" command_help "${command_help}")
    string(REPLACE "-" "\\-" command_help "${command_help}")
    string(REGEX REPLACE "\n$" "" command_help "${command_help}")
    string(REPLACE "\n" "\n\\&" command_help "${command_help}")
    string(APPEND include_text ".SS \"murl ${command}\"\n.nf\n\\&${command_help}\n.fi\n")
endforeach()
# The words beyond the help (exit codes, the store, the environment, the
# handoff), as murl keeps them for the page.
murl_help(reference __man)
string(REPLACE "\\" "\\e" reference "${reference}")
string(REPLACE "-" "\\-" reference "${reference}")
string(REGEX REPLACE "\n$" "" reference "${reference}")
string(REPLACE "\n" "\n\\&" reference "${reference}")
string(APPEND include_text "[REFERENCE]\n.nf\n\\&${reference}\n.fi\n")
set(include_file ${OUTPUT}.include)
file(WRITE ${include_file} "${include_text}")

execute_process(COMMAND ${HELP2MAN} --no-info --section=1 --name=${NAME}
                        --include=${include_file} --output=${OUTPUT}.new ${MURL}
                ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
    file(REMOVE ${OUTPUT}.new)
    message(FATAL_ERROR "write-man-page: ${HELP2MAN} failed (${result}): ${errors}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
file(REMOVE ${include_file})
