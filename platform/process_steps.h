// The operating system's part of starting and waiting for a child: posix/
// and windows/ each supply these steps on their handles, for run_standing_in
// and for the captured run of the tests' fixture library
// (tests/support/run_captured.cpp), which writes the shape of such a run once
// (threads that drain the pipes, the wait, the clean-up when a thread cannot
// start).
#pragma once

#include <memory>
#include <string>
#include <system_error>

#include "platform/process.h"

namespace platform::process_steps {

// A started child, with the read ends of its output pipes when it has them.
// Defined by each operating system's side.
struct child;

// Destroying a child closes the ends this process still holds; it does not
// wait for the child.
struct child_deleter {
    void operator()(child* started) const noexcept;
};
using owned_child = std::unique_ptr<child, child_deleter>;

enum class standard_streams {
    // Standard input at end of file; output and error into pipes that only
    // this child inherits.
    piped,
    // This process's own standard input, output and error.
    inherited,
};

enum class output_pipe { output, error };

// Starts `spec` as process.h describes, with the standard streams `streams`
// gives. On failure sets `error` (the operating system's error) and returns
// null.
owned_child start(const process_spec& spec, standard_streams streams, std::error_code& error);

// Appends what arrives on the child's `pipe` (started piped) to `sink` until
// every holder of its write end has closed it. When a read fails otherwise,
// empties `sink` and stops. The two pipes may be read at once from two
// threads.
void read_to_end(child& started, output_pipe pipe, std::string& sink);

// Closes this process's end of `pipe` unread, so that the child's writes to
// it fail instead of blocking. Never while read_to_end runs on that pipe.
void close_unread(child& started, output_pipe pipe) noexcept;

// Waits without a time limit for the child to end and returns its exit code
// (as platform::exit_code describes); on failure sets `error` and returns -1.
exit_code wait_for_exit(child& started, std::error_code& error);

}  // namespace platform::process_steps
