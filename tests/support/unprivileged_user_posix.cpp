#include "unprivileged_user.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "fixtures/decoded_text.h"
#include "fixtures/fixture_error.h"
#include "platform/child_environment.h"
#include "platform/environment.h"
#include "platform/posix/unique_fd.h"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;
using platform::posix::unique_fd;

constexpr uid_t nobody = 65534;

std::error_code system_error_of(int code) {
    return {code, std::system_category()};
}

struct pipe_ends {
    unique_fd read;
    unique_fd write;
};

// Close-on-exec from the start, so that no child another thread starts
// meanwhile holds an end; dup2 clears the flag on the copy the child keeps.
pipe_ends make_pipe(std::string_view label) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw fixture_error(label, system_error_of(errno));
    }
    return {unique_fd(fds[0]), unique_fd(fds[1])};
}

// The text vectors as execve takes them, ended by a null pointer.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The forked child of a threaded process may make async-signal-safe calls
// only, so the helpers below that run in it do nothing else.

// Gives up root for `user`: no supplementary group, then the group, then the
// user, whose change drops every privilege for good.
bool become(uid_t user) noexcept {
    return ::setgroups(0, nullptr) == 0 && ::setgid(static_cast<gid_t>(user)) == 0 &&
           ::setuid(user) == 0;
}

// Sends errno to the parent through `report` and ends the child. A child that
// reaches its program sends nothing: exec closes `report`.
[[noreturn]] void fail_child(int report) noexcept {
    const int code = errno;
    if (::write(report, &code, sizeof code) < 0) {
        // The parent then sees the child end without a report; nothing to add.
    }
    ::_exit(127);
}

// What the child sent through `report` before it ended or ran its program: an
// errno, or 0 when it sent nothing.
int reported_error(int report) {
    int code = 0;
    ssize_t got = 0;
    do {
        got = ::read(report, &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof code) ? code : 0;
}

int wait_for(pid_t pid, std::string_view label) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw fixture_error(label, system_error_of(errno));
        }
    }
    return status;
}

platform::exit_code exit_code_of(int status) {
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

// Reads both streams to their ends at once, so that a child that fills one
// pipe never waits on a reader busy with the other. A stream whose read fails
// is kept as far as it was read.
void drain(int output, std::string& output_text, int error, std::string& error_text) {
    pollfd streams[2] = {{output, POLLIN, 0}, {error, POLLIN, 0}};
    std::string* sinks[2] = {&output_text, &error_text};
    int open_streams = 2;
    char buffer[4096];
    while (open_streams > 0) {
        if (::poll(streams, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) {
                continue;
            }
            const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                streams[i].fd = -1;  // poll passes over a negative descriptor
                --open_streams;
            }
        }
    }
}

}  // namespace

uid_t unprivileged_user() noexcept {
    const uid_t self = ::geteuid();
    return self == 0 ? nobody : self;
}

void hand_over(const fs::path& root, uid_t user) {
    if (user == ::geteuid()) {
        return;
    }
    const std::string label =
        "failed to hand " + path_text(root) + " over to uid " + std::to_string(user);
    const auto give = [&](const fs::path& entry) {
        if (::lchown(entry.c_str(), user, static_cast<gid_t>(user)) != 0) {
            throw fixture_error(label, system_error_of(errno));
        }
    };
    give(root);
    std::error_code error;
    for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
         entry.increment(error)) {
        give(entry->path());
    }
    if (error) {
        throw fixture_error(label, error);
    }
}

bool can_read_as(const fs::path& path, uid_t user) {
    constexpr int read_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (user == ::geteuid()) {
        return static_cast<bool>(unique_fd(::open(path.c_str(), read_flags)));
    }
    const std::string label =
        "failed to try reading " + path_text(path) + " as uid " + std::to_string(user);
    pipe_ends report = make_pipe(label);
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw fixture_error(label, system_error_of(errno));
    }
    if (pid == 0) {
        if (!become(user)) {
            fail_child(report.write.get());
        }
        ::_exit(::open(path.c_str(), read_flags) >= 0 ? 0 : 1);
    }
    report.write.reset();
    const int failure = reported_error(report.read.get());
    const int status = wait_for(pid, label);
    if (failure != 0) {
        throw fixture_error(label, system_error_of(failure));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

captured_output run_as_user(const cli_command& command, uid_t user, std::string_view label) {
    if (user == ::geteuid()) {
        return command.capture(label);
    }
    const platform::process_spec& spec = command.process();
    std::vector<std::string> arguments{spec.program.string()};
    arguments.insert(arguments.end(), spec.arguments.begin(), spec.arguments.end());
    std::vector<std::string> environment = platform::merge_environment(
        platform::current_environment(), spec.environment, platform::name_case::sensitive);
    const std::vector<char*> argv = pointers_to(arguments);
    const std::vector<char*> envp = pointers_to(environment);
    const char* directory =
        spec.working_directory.empty() ? nullptr : spec.working_directory.c_str();

    const unique_fd input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!input) {
        throw fixture_error(label, system_error_of(errno));
    }
    pipe_ends output = make_pipe(label);
    pipe_ends errors = make_pipe(label);
    pipe_ends report = make_pipe(label);
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw fixture_error(label, system_error_of(errno));
    }
    if (pid == 0) {
        if (!become(user) || ::dup2(input.get(), STDIN_FILENO) < 0 ||
            ::dup2(output.write.get(), STDOUT_FILENO) < 0 ||
            ::dup2(errors.write.get(), STDERR_FILENO) < 0 ||
            (directory != nullptr && ::chdir(directory) != 0)) {
            fail_child(report.write.get());
        }
        ::execve(argv.front(), argv.data(), envp.data());
        fail_child(report.write.get());
    }
    // Only the child keeps the write ends, so each read below ends when the
    // child, and whatever it started, has closed them.
    output.write.reset();
    errors.write.reset();
    report.write.reset();
    if (const int failure = reported_error(report.read.get()); failure != 0) {
        wait_for(pid, label);
        throw fixture_error(label, system_error_of(failure));
    }
    captured_output captured;
    drain(output.read.get(), captured.standard_output, errors.read.get(), captured.standard_error);
    captured.code = exit_code_of(wait_for(pid, label));
    return captured;
}

}  // namespace handoff_integration
