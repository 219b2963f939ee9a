// platform::run_standing_in on POSIX: fork and exec by hand, since the child
// needs a step of its own between them (the parent-death signal), with the
// signals that ask a process to end passed on while the parent waits.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <array>
#include <cerrno>

#include "platform/posix/exec_arguments.h"
#include "platform/posix/unique_fd.h"
#include "platform/process.h"

namespace platform {
namespace {

// The signals by which a terminal, a supervisor or a user asks a process to
// end: the one that stands in for a child passes them on to it.
constexpr std::array passed_on_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The child the handler passes signals to; written only while the signals are
// blocked.
volatile sig_atomic_t child_to_signal = 0;

extern "C" void pass_on(int signal_number) {
    const int saved = errno;
    if (child_to_signal > 0) {
        ::kill(static_cast<pid_t>(child_to_signal), signal_number);
    }
    errno = saved;
}

std::error_code last_error(int code = errno) {
    return {code, std::system_category()};
}

// Blocks the passed-on signals for its lifetime, then installs the handler
// that passes them on; restores both on the way out.
class signal_relay {
public:
    signal_relay() {
        sigset_t set;
        ::sigemptyset(&set);
        for (const int number : passed_on_signals) {
            ::sigaddset(&set, number);
        }
        ::sigprocmask(SIG_BLOCK, &set, &saved_mask_);
        for (std::size_t i = 0; i < passed_on_signals.size(); ++i) {
            ::sigaction(passed_on_signals[i], nullptr, &saved_actions_[i]);
            // A signal this process ignores (as under nohup) stays ignored:
            // the child inherits that, and nothing is to be passed on.
            if (saved_actions_[i].sa_handler == SIG_IGN) {
                continue;
            }
            struct sigaction action {};
            action.sa_handler = pass_on;
            ::sigemptyset(&action.sa_mask);
            // No SA_RESTART: the waits below end with EINTR and loop. A
            // runtime that runs handlers late, at its next call (the thread
            // sanitizer does), would otherwise hold the signal back until
            // the child ended by itself.
            action.sa_flags = 0;
            ::sigaction(passed_on_signals[i], &action, nullptr);
        }
    }
    signal_relay(const signal_relay&) = delete;
    signal_relay& operator=(const signal_relay&) = delete;
    ~signal_relay() {
        sigset_t set;
        ::sigemptyset(&set);
        for (const int number : passed_on_signals) {
            ::sigaddset(&set, number);
        }
        ::sigprocmask(SIG_BLOCK, &set, nullptr);
        child_to_signal = 0;
        for (std::size_t i = 0; i < passed_on_signals.size(); ++i) {
            ::sigaction(passed_on_signals[i], &saved_actions_[i], nullptr);
        }
        ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    }

    // From now on the signals reach `child`: those that came since the
    // relay was made are delivered (and passed on) as soon as this returns.
    void start_passing_to(pid_t child) {
        child_to_signal = child;
        ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    }

    const sigset_t& saved_mask() const { return saved_mask_; }
    const struct sigaction& saved_action(std::size_t i) const { return saved_actions_[i]; }

private:
    sigset_t saved_mask_{};
    std::array<struct sigaction, passed_on_signals.size()> saved_actions_{};
};

// In the child, between fork and exec: only async-signal-safe calls. Reports
// a failure through `report` and ends.
[[noreturn]] void become_child(const posix::exec_arguments& exec, const process_spec& spec,
                               const signal_relay& relay, pid_t parent, int report) {
#ifdef __linux__
    // The child goes when the parent does; if the parent went before this
    // took hold, the child was orphaned already and does not run.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
        _exit(127);
    }
#else
    (void)parent;
#endif
    // The program starts with this process's own dispositions and mask, not
    // with the relay's handler (exec would reset it too, but a signal could
    // come before).
    for (std::size_t i = 0; i < passed_on_signals.size(); ++i) {
        ::sigaction(passed_on_signals[i], &relay.saved_action(i), nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &relay.saved_mask(), nullptr);
    int failed = 0;
    if (!spec.working_directory.empty() && ::chdir(spec.working_directory.c_str()) != 0) {
        failed = errno;
    } else {
        ::execve(exec.program(), exec.argv(), exec.envp());
        failed = errno;
    }
    while (::write(report, &failed, sizeof failed) < 0 && errno == EINTR) {
    }
    _exit(127);
}

}  // namespace

exit_code run_standing_in(const process_spec& spec, std::error_code& error) {
    error.clear();
    const posix::exec_arguments exec(spec);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = last_error();
        return -1;
    }
    posix::unique_fd report_read(ends[0]);
    posix::unique_fd report_write(ends[1]);

    signal_relay relay;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        error = last_error();
        return -1;
    }
    if (child == 0) {
        become_child(exec, spec, relay, parent, report_write.get());
    }
    report_write.reset();
    relay.start_passing_to(child);

    // The write end closes at exec: nothing to read means the program runs.
    int failed = 0;
    ssize_t got = 0;
    while ((got = ::read(report_read.get(), &failed, sizeof failed)) < 0 && errno == EINTR) {
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = last_error();
            return -1;
        }
    }
    if (got == static_cast<ssize_t>(sizeof failed)) {
        error = last_error(failed);
        return -1;
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

}  // namespace platform
