// murl's entry: start-up handoff, then the command line.
#pragma once

#include <string>
#include <vector>

namespace murl {

// Runs murl with `arguments` (program name first, UTF-8) and returns the exit
// code (murl/exit_status.h). First, unless TREL_TRAMPOLINE_GUARD or
// MURL_UNDER_WRAPPER is on, forwards the whole command line to a newer murl
// installed through the host's plugin, if there is one (murl/handoff_steps.h);
// then parses the command line and runs the command. Errors are reported on
// standard error as `murl: <what failed>: <why>`, outside text in them escaped
// (murl::printable). When standard output could not be written, the exit code
// is 1, whatever the command returned, with `murl: writing standard output:
// <why>`.
int run(const std::vector<std::string>& arguments);

}  // namespace murl
