/*
 * Runs murls as child processes with files for standard streams, and looks at them from outside
 * through the store and /proc. A murl_run collects environment, arguments and input; start() turns
 * them into a process_spec for started_murl, which launches the child in its constructor and owns
 * the pid. A positive pid_ with no status_ means a child still to be reaped, and kill(), wait(),
 * has_ended() and the destructor go by that pair. is_listening() may reap the child through
 * has_ended(), which keeps the status for a later wait().
 */
#include "two_murls.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "child_processes_posix.h"
#include "fixtures/cli_path.h"
#include "fixtures/files.h"
#include "fixtures/fixture_error.h"
#include "fixtures/listener_fixture.h"

namespace compat {
namespace {

namespace fs = std::filesystem;
using handoff_integration::fixture_error;

constexpr auto look_interval = std::chrono::milliseconds(20);

std::system_error last_error() {
    return std::system_error(errno, std::generic_category());
}

// A file of the run's own, opened for the child to take as a standard
// stream; closed here once the child has it.
class stream_file {
public:
    // The 0600 mode counts only with O_CREAT. O_CLOEXEC keeps this descriptor number from staying
    // open in a program the process executes.
    stream_file(const fs::path& path, int flags)
        : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0600)) {
        if (fd_ < 0) {
            throw fixture_error("failed to open " + path.string(), last_error().code());
        }
    }
    ~stream_file() { ::close(fd_); }
    stream_file(const stream_file&) = delete;
    stream_file& operator=(const stream_file&) = delete;

    int fd() const noexcept { return fd_; }

private:
    int fd_;
};

std::string label_of(const fs::path& program, const platform::process_spec& spec) {
    std::string label = program.string();
    for (const std::string& argument : spec.arguments) {
        label += " " + argument;
    }
    return label;
}

// A file that cannot be opened reads as an empty string, which the callers below take as no match
// yet. Reading to the end of the stream, not by file size, also suits /proc files, which report
// size 0.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

const murl_version& newer_murl() {
    static const murl_version newer{"newer", handoff_integration::cli_path()};
    return newer;
}

std::optional<murl_version> older_murl() {
    const char* path = std::getenv(older_murl_variable);
    if (path == nullptr || *path == '\0') {
        return std::nullopt;
    }
    if (::access(path, X_OK) != 0) {
        throw fixture_error(std::string(older_murl_variable) + "=" + path + " is no program",
                            last_error().code());
    }
    return murl_version{"older", path};
}

started_murl::started_murl(const platform::process_spec& spec, const std::string& input)
    : streams_(handoff_integration::make_temporary_directory()),
      label_(label_of(spec.program, spec)) {
    // Written before it is opened, since O_RDONLY without O_CREAT needs the file to exist. Plain
    // files, unlike pipes, cannot fill up and block a child whose output nobody reads until
    // wait().
    handoff_integration::write_file(streams_.path() / "in", input);
    const stream_file in(streams_.path() / "in", O_RDONLY);
    const stream_file out(streams_.path() / "out", O_WRONLY | O_CREAT | O_TRUNC);
    const stream_file err(streams_.path() / "err", O_WRONLY | O_CREAT | O_TRUNC);
    pid_ = handoff_integration::start_child(spec, {in.fd(), out.fd(), err.fd()});
}

// The source's pid_ becomes 0, so its destructor does not kill the child that now belongs to this
// object.
started_murl::started_murl(started_murl&& other) noexcept
    : streams_(std::move(other.streams_)),
      label_(std::move(other.label_)),
      pid_(std::exchange(other.pid_, 0)),
      status_(std::exchange(other.status_, std::nullopt)) {}

// A murl reaped already (has_ended) is left alone: its pid may be another's now.
started_murl::~started_murl() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// Sends the signal without reaping, so pid_ stays valid and wait() can still collect the status.
void started_murl::kill() const noexcept {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
    }
}

bool started_murl::has_ended() {
    // emplace() makes status_ hold a value before waitpid fills it in, so it must be reset when
    // waitpid returns 0 (still running) or -1. Once a status is kept, the check on status_
    // prevents a second waitpid on a reaped pid.
    if (pid_ > 0 && !status_ && ::waitpid(pid_, &status_.emplace(), WNOHANG) != pid_) {
        status_.reset();
    }
    return status_.has_value();
}

handoff_integration::captured_output started_murl::wait(std::chrono::steady_clock::duration limit) {
    if (pid_ <= 0) {
        throw fixture_error("waiting for " + label_ + ", which was waited for already",
                            std::make_error_code(std::errc::no_child_process));
    }
    if (!status_) {
        const auto ended = handoff_integration::ends_within(pid_, limit);
        if (!ended) {
            // Cleared before the throw, so the destructor leaves this pid alone.
            pid_ = 0;
            throw fixture_error(label_ + " did not end within its limit; killed",
                                std::make_error_code(std::errc::timed_out));
        }
        status_ = *ended;
    }
    pid_ = 0;
    return handoff_integration::captured_output{
        .code = WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -WTERMSIG(*status_),
        .standard_output = file_text(streams_.path() / "out"),
        .standard_error = file_text(streams_.path() / "err"),
    };
}

murl_run::murl_run(const murl_version& murl, const std::filesystem::path& home)
    : command_(home), program_(murl.program) {}

murl_run& murl_run::env(std::string name, std::string value) {
    command_.env(std::move(name), std::move(value));
    return *this;
}

murl_run& murl_run::arg(std::string argument) {
    command_.arg(std::move(argument));
    return *this;
}

murl_run& murl_run::args(std::initializer_list<std::string_view> arguments) {
    command_.args(arguments);
    return *this;
}

murl_run& murl_run::input(std::string bytes) {
    input_ = std::move(bytes);
    return *this;
}

started_murl murl_run::start() const {
    platform::process_spec spec = command_.process();
    // The command supplies arguments and environment, while the executable is replaced by the
    // chosen version's.
    spec.program = program_;
    return started_murl(spec, input_);
}

handoff_integration::captured_output murl_run::run() const {
    return start().wait();
}

bool is_listening(const std::filesystem::path& home, std::string_view id, started_murl& by,
                  pid_t other_than) {
    const auto registration = handoff_integration::registration_path(home, id);
    const auto give_up = std::chrono::steady_clock::now() + run_limit;
    // Watching the child ends the wait early when it exits, instead of using up run_limit.
    while (std::chrono::steady_clock::now() < give_up && !by.has_ended()) {
        std::error_code missing;
        if (fs::exists(registration / "ready", missing)) {
            // With exceptions off, a missing or half-written info.json parses to a discarded
            // value, which is no object, so the loop looks again.
            const auto info =
                nlohmann::json::parse(file_text(registration / "info.json"), nullptr, false);
            // With other_than 100, a listener registered with pid 100 keeps the loop waiting, and
            // one with pid 101 ends it. The default 0 accepts whichever pid is there.
            if (info.is_object() && info.value("state", "") == "listener" &&
                !(other_than != 0 && info.value("pid", 0) == other_than)) {
                return true;
            }
        }
        std::this_thread::sleep_for(look_interval);
    }
    return false;
}

bool environment_holds(pid_t pid, std::string_view entry) {
    const std::string environment = file_text("/proc/" + std::to_string(pid) + "/environ");
    std::string_view rest = environment;
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        // Entries are compared whole, so A=1 does not match A=10. For "A=1\0B=2\0", end is 3 and
        // four bytes go, leaving B=2 next; a last entry without a NUL is taken to the end.
        if (rest.substr(0, end) == entry) {
            return true;
        }
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return false;
}

}  // namespace compat
