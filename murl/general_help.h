// The words about every command: general_help ends `murl --help` (what murl
// is for, examples, where the rest is); reference_help is the rest (exit
// codes, agent ids, the store, output for programs, the environment and the
// handoff), which the man page holds (`murl __man`). Each command's own
// words are in its file (murl/commands.h).
#pragma once

namespace murl {

extern const char* const general_help;
extern const char* const reference_help;

}  // namespace murl
