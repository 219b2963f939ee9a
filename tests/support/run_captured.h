// Running a child to completion with its output captured, for the tests,
// the suite's fixtures and the benchmarks: standard input at end of file,
// standard output and error read whole.
//
//   platform::process_spec spec{.program = exe, .arguments = {"list"}};
//   spec.environment.push_back({"MURL_HANDOFF_CHILD", "1"});
//   std::error_code error;
//   auto out = handoff_integration::run_captured(spec, error);
//   if (error) { ... }
//
// The child is started as platform/process.h starts one (directly by its
// path, every argument unchanged, the environment and working directory of
// `spec`, a command line too long for the system refused). Several threads
// may run children at once: a child inherits only its own standard handles,
// never another child's pipes.
#pragma once

#include <string>
#include <system_error>

#include "platform/process.h"

namespace handoff_integration {

struct captured_output {
    platform::exit_code code = 0;
    std::string standard_output;  // every byte, up to the end of the stream
    std::string standard_error;
};

// Runs the child with standard input at end of file and both output streams
// captured, each drained on its own thread so that neither can block the
// child; waits without a time limit. The capture ends when every holder of
// the child's output pipes (the child's own children included) has closed them.
// When the child cannot be started or waited for, sets `error` (the operating
// system's error) and returns an empty result. A stream whose reading fails,
// other than by its normal end, is returned empty, and that error is dropped:
// a part of a stream could pass a check that the whole would fail.
captured_output run_captured(const platform::process_spec& spec, std::error_code& error);

}  // namespace handoff_integration
