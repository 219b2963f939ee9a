// The end of `murl --help` (and so of the man page): exit codes, agent ids,
// the store, output for programs and the environment, for every command. Each
// command's own words are in its file (murl/commands.h).
#pragma once

namespace murl {

extern const char* const general_help;

}  // namespace murl
