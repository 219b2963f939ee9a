// The POSIX steps of a run: posix_spawn with pipes made close-on-exec, read,
// waitpid.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/exec_arguments.h"
#include "platform/posix/read_all.h"
#include "platform/posix/unique_fd.h"
#include "platform/process_steps.h"

namespace platform::process_steps {

struct child {
    pid_t pid = 0;
    posix::unique_fd output;  // read ends, when piped
    posix::unique_fd error;
};

namespace {

std::error_code last_error(int code = errno) {
    return {code, std::system_category()};
}

struct pipe_ends {
    posix::unique_fd read;
    posix::unique_fd write;
};

// Both ends are close-on-exec from the start, so a child that another thread
// starts at the same moment never inherits them; the child that should have
// one gets it through dup2, which clears the flag on the copy.
bool make_pipe(pipe_ends& ends, std::error_code& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = last_error();
        return false;
    }
    ends.read.reset(fds[0]);
    ends.write.reset(fds[1]);
    return true;
}

class spawn_actions {
public:
    spawn_actions() { ::posix_spawn_file_actions_init(&actions_); }
    spawn_actions(const spawn_actions&) = delete;
    spawn_actions& operator=(const spawn_actions&) = delete;
    ~spawn_actions() { ::posix_spawn_file_actions_destroy(&actions_); }

    void redirect(int from, int to) { ::posix_spawn_file_actions_adddup2(&actions_, from, to); }
    void change_directory(const std::filesystem::path& dir) {
        ::posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str());
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

bool spawn(const process_spec& spec, spawn_actions& actions, pid_t& pid, std::error_code& error) {
    if (!spec.working_directory.empty()) {
        actions.change_directory(spec.working_directory);
    }
    const posix::exec_arguments exec(spec);
    const int result =
        ::posix_spawn(&pid, exec.program(), actions.get(), nullptr, exec.argv(), exec.envp());
    if (result != 0) {
        error = last_error(result);
        return false;
    }
    return true;
}

posix::unique_fd& end_of(child& started, output_pipe pipe) {
    return pipe == output_pipe::output ? started.output : started.error;
}

}  // namespace

void child_deleter::operator()(child* started) const noexcept {
    delete started;
}

owned_child start(const process_spec& spec, standard_streams streams, std::error_code& error) {
    owned_child started(new child);
    if (streams == standard_streams::inherited) {
        spawn_actions none;
        if (!spawn(spec, none, started->pid, error)) {
            return nullptr;
        }
        return started;
    }

    pipe_ends input;
    pipe_ends output;
    pipe_ends errors;
    if (!make_pipe(input, error) || !make_pipe(output, error) || !make_pipe(errors, error)) {
        return nullptr;
    }
    spawn_actions actions;
    actions.redirect(input.read.get(), STDIN_FILENO);
    actions.redirect(output.write.get(), STDOUT_FILENO);
    actions.redirect(errors.write.get(), STDERR_FILENO);
    if (!spawn(spec, actions, started->pid, error)) {
        return nullptr;
    }
    // Only the child may keep the other ends; it reads end of file at once.
    started->output = std::move(output.read);
    started->error = std::move(errors.read);
    return started;
}

void read_to_end(child& started, output_pipe pipe, std::string& sink) {
    // A read that fails leaves a stream whose rest is unknown, which is taken
    // as none.
    if (posix::read_all(end_of(started, pipe).get(), sink) != 0) {
        sink.clear();
    }
}

void close_unread(child& started, output_pipe pipe) noexcept {
    end_of(started, pipe).reset();
}

exit_code wait_for_exit(child& started, std::error_code& error) {
    int status = 0;
    while (::waitpid(started.pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = last_error();
            return -1;
        }
    }
    if (WIFSIGNALED(status)) {
        return -WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

}  // namespace platform::process_steps

namespace platform {

std::optional<overlong_command_line> overlong_command_line_of(const process_spec&) {
    // execve takes the arguments whole or refuses them (E2BIG); there is
    // nothing to cut, and its own limit also counts the environment.
    return std::nullopt;
}

}  // namespace platform
