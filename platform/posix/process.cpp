#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/child_environment.h"
#include "platform/environment.h"

namespace platform {
namespace {

std::error_code last_error(int code = errno) {
    return {code, std::system_category()};
}

// An owned file descriptor, closed when released.
class descriptor {
public:
    descriptor() = default;
    explicit descriptor(int fd) : fd_(fd) {}
    descriptor(descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    descriptor& operator=(descriptor&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~descriptor() { reset(); }

    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct pipe_ends {
    descriptor read;
    descriptor write;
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

std::vector<std::string> child_environment(const process_spec& spec) {
    std::vector<std::pair<std::string, std::string>> additions;
    for (const auto& variable : spec.environment) {
        additions.emplace_back(variable.name, variable.value);
    }
    return merge_environment(current_environment(), additions, name_case::sensitive);
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

class spawn_actions {
public:
    spawn_actions() { ::posix_spawn_file_actions_init(&actions_); }
    spawn_actions(const spawn_actions&) = delete;
    spawn_actions& operator=(const spawn_actions&) = delete;
    ~spawn_actions() { ::posix_spawn_file_actions_destroy(&actions_); }

    void redirect(int from, int to) { ::posix_spawn_file_actions_adddup2(&actions_, from, to); }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

bool spawn(const process_spec& spec, const spawn_actions* actions, pid_t& pid,
           std::error_code& error) {
    std::vector<std::string> argv_texts;
    argv_texts.push_back(spec.program.string());
    argv_texts.insert(argv_texts.end(), spec.arguments.begin(), spec.arguments.end());
    std::vector<std::string> env_texts = child_environment(spec);
    std::vector<char*> argv = pointers_to(argv_texts);
    std::vector<char*> envp = pointers_to(env_texts);

    const int result =
        ::posix_spawn(&pid, argv_texts[0].c_str(), actions != nullptr ? actions->get() : nullptr,
                      nullptr, argv.data(), envp.data());
    if (result != 0) {
        error = last_error(result);
        return false;
    }
    return true;
}

exit_code wait_for(pid_t pid, std::error_code& error) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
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

void drain(descriptor source, std::string& sink) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got > 0) {
            sink.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return;
        }
    }
}

}  // namespace

captured_output run_captured(const process_spec& spec, std::error_code& error) {
    error.clear();
    pipe_ends input;
    pipe_ends output;
    pipe_ends errors;
    if (!make_pipe(input, error) || !make_pipe(output, error) || !make_pipe(errors, error)) {
        return {};
    }

    spawn_actions actions;
    actions.redirect(input.read.get(), STDIN_FILENO);
    actions.redirect(output.write.get(), STDOUT_FILENO);
    actions.redirect(errors.write.get(), STDERR_FILENO);
    pid_t pid = 0;
    if (!spawn(spec, &actions, pid, error)) {
        return {};
    }
    // Only the child may keep these ends; the child reads end of file at once.
    input = {};
    output.write.reset();
    errors.write.reset();

    captured_output result;
    std::thread output_reader;
    std::thread error_reader;
    try {
        output_reader =
            std::thread(drain, std::move(output.read), std::ref(result.standard_output));
        error_reader = std::thread(drain, std::move(errors.read), std::ref(result.standard_error));
    } catch (const std::system_error& failure) {
        // Without a reader the child could block on a full pipe: close what is
        // left so that it gets an error instead, then reap it.
        output.read.reset();
        errors.read.reset();
        if (output_reader.joinable()) {
            output_reader.join();
        }
        std::error_code ignored;
        wait_for(pid, ignored);
        error = failure.code();
        return {};
    }
    result.code = wait_for(pid, error);
    output_reader.join();
    error_reader.join();
    if (error) {
        return {};
    }
    return result;
}

exit_code run_inheriting(const process_spec& spec, std::error_code& error) {
    error.clear();
    pid_t pid = 0;
    if (!spawn(spec, nullptr, pid, error)) {
        return -1;
    }
    return wait_for(pid, error);
}

}  // namespace platform
