#include "cli_child_posix.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "fixtures/fixture_error.h"
#include "platform/posix/exec_arguments.h"

namespace handoff_integration {

pid_t start_cli_child(const cli_command& command, int in, int out, int err) {
    const platform::posix::exec_arguments exec(command.process());
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw fixture_error("failed to start the CLI",
                            std::error_code(errno, std::generic_category()));
    }
    if (pid == 0) {
        // A test runner may ignore SIGPIPE, and an ignored signal stays
        // ignored across exec: the CLI gets the default, as from a shell.
        (void)::signal(SIGPIPE, SIG_DFL);
        if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(err, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        ::execve(exec.program(), exec.argv(), exec.envp());
        ::_exit(127);
    }
    return pid;
}

}  // namespace handoff_integration
