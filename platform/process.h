// Starting child processes with the standard handles inherited, for a
// process that stands in for another, and the rules every start follows.
//
//   platform::process_spec spec{.program = newer, .arguments = {"poll", id, "listen"}};
//   spec.environment.push_back({"MURL_HANDOFF_CHILD", "1"});
//   std::error_code error;
//   const platform::exit_code code = platform::run_standing_in(spec, error);
//   if (error) { ... }
//
// The program is started directly by its path, never through a shell. Every
// argument reaches the child unchanged as one argument (on Windows the command
// line is quoted so that the child's parser gives the same arguments back).
// The child inherits this process's environment, with `environment` added
// over it (a name already present is replaced), and its working directory
// unless `working_directory` names another (give an absolute program path
// then: POSIX looks a relative one up from the new directory, Windows from
// this process's).
// Nothing process-wide changes. Several threads may start children at once:
// a child inherits only its own standard handles, never another child's pipes.
// A command line longer than the system passes on whole is never started cut
// short: see overlong_command_line_of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/child_environment.h"

namespace platform {

struct process_spec {
    std::filesystem::path program;
    std::vector<std::string> arguments;             // UTF-8, after the program itself
    std::vector<environment_variable> environment;  // UTF-8
    std::filesystem::path working_directory;        // empty: this process's
};

// How a child ended. A child ended by a signal (POSIX) has no exit code of its
// own: it is reported as minus the signal number (SIGKILL gives -9). On
// Windows the exit status is read as a signed 32-bit value, so a status of
// 2^31 or more (a crash, say) is negative too.
using exit_code = std::int32_t;

// A command line longer than the system passes to a program whole.
struct overlong_command_line {
    std::size_t length = 0;  // UTF-16 units, the terminating NUL included
    std::size_t limit = 0;   // the most the system takes, in the same units
};

// The command line that starting `spec` would hand the system, when it is
// longer than the system takes; no result when it fits, or when it cannot be
// built (an argument that is not UTF-8, which the start reports itself).
// Windows: the line CreateProcessW is given (platform/command_line.h, program
// included), against windows_command_line_limit. Every start of a process
// here refuses such a line with ERROR_FILENAME_EXCED_RANGE, as Windows does,
// where wine would start the program with the line cut short; ask first to
// say why in words of one's own. POSIX: never a result. execve takes the
// arguments as they are, and refuses (E2BIG) what it cannot take whole; the
// start then fails with that error.
std::optional<overlong_command_line> overlong_command_line_of(const process_spec& spec);

// Runs the child with this process's standard input, output and error, and
// waits without a time limit for its exit code, for a process that stands in
// for it (a relay, a start-up forward that cannot replace this process): what
// happens to one happens to the other.
//  - SIGINT, SIGTERM, SIGHUP and SIGQUIT that reach this process while it
//    waits are passed on to the child (one this process ignores stays
//    ignored, by both); Windows console events reach every process of the
//    console, and this one leaves them to the child.
//  - The child does not outlive this process: on Linux it gets SIGKILL when
//    the thread that started it ends; on Windows it is in a job object that
//    kills it when this process's handle to the job closes, as when this
//    process is killed (where the system refuses a job, the child runs
//    without one).
//  - What the child starts in turn: on Linux it lives on, as the child
//    chose; on Windows it is in the job as well, and ends with it when this
//    process is killed while the child runs, but for a process started with
//    CREATE_BREAKAWAY_FROM_JOB (a helper meant to outlive the child), which
//    the job lets go. Once the child has ended by itself, whatever it left
//    running lives on, as it would without this process in between.
//  - A child ended by signal n gives 128 + n, as a shell reports it; an exit
//    code is returned as it is.
// When the child cannot be started (the program cannot run, the working
// directory cannot be entered) or waited for, sets `error` and returns -1.
// For one thread at a time: it changes this process's signal handling while
// it waits.
exit_code run_standing_in(const process_spec& spec, std::error_code& error);

}  // namespace platform
