// The words about every command, beside each command's own (murl/commands.h):
// the end of `murl --help` (what murl is for, examples, where the rest is),
// and the sections of the man page beyond the commands' help
// (murl/man_page.h). Plain text at 80 columns, in the help's own layout:
// paragraphs, and entries of two-blank-indented lines ("  0   done; ...").
#pragma once

#include <string>

namespace murl {

extern const char* const introduction;  // what murl is for: one paragraph
extern const char* const examples;      // entries: the command, what it does
// The end of `murl --help`: the introduction, the examples, and where the
// rest is (`murl <command> --help`, `man murl`).
std::string general_help();

extern const char* const more_description;       // the man page's beyond the introduction
extern const char* const exit_codes;             // entries: the code, when
extern const char* const environment_variables;  // entries: the variable, what it does
extern const char* const store_files;            // the store: where and what

}  // namespace murl
