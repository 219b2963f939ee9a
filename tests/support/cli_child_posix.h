// The CLI started as a child of this process with standard streams of the
// test's choosing, for tests that keep it running while they act (a listener
// whose lock they take away) or hand it a stream that no capture gives (a
// pipe whose reader has gone). POSIX only.
//
//   const pid_t pid = start_cli_child(cli_command(home).args({"poll", ...}),
//                                     nothing, out_file, err_file);
//   ... ; ::waitpid(pid, &status, 0);
//
// Thread-safe: the child makes only async-signal-safe calls before exec.
#pragma once

#include <sys/types.h>

#include "fixtures/cli_command.h"

namespace handoff_integration {

// Starts `command` (its program, arguments and environment additions over
// this process's environment) as a child of this process, with its standard
// input, output and error the descriptors `in`, `out` and `err` of this
// process, and SIGPIPE at its default action; returns its pid, which the
// caller waits for. Throws fixture_error ("failed to start the CLI: <why>")
// when it cannot fork; a child that cannot exec ends with exit code 127.
pid_t start_cli_child(const cli_command& command, int in, int out, int err);

}  // namespace handoff_integration
