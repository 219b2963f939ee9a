// How soon a waiting listener prints a message, against how soon the file
// system lets anyone see it: each trial starts `murl send` to an agent whose
// `murl poll` waits, and times from the start of the send to the first byte
// poll prints; the floor, timed in alternate trials in the same run, is from
// the start of the same send to an inotify watch of this program seeing the
// message land in the inbox. Then an idle listener over a whole pulse: how
// often it woke (voluntary context switches) and the processor time it used.
//
//   delivery_latency [trials] [idle pulse seconds]     (defaults: 20, 30)
//
// Linux only: inotify and /proc.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"

namespace {

namespace fs = std::filesystem;
using handoff_integration::cli_command;
using clock_type = std::chrono::steady_clock;
using milliseconds = std::chrono::duration<double, std::milli>;

// A child started from `spec`, its standard output a pipe that this program
// reads, its standard error thrown away.
struct child {
    pid_t pid = -1;
    int output = -1;
};

child start(const platform::process_spec& spec) {
    std::vector<std::string> words{spec.program.string()};
    words.insert(words.end(), spec.arguments.begin(), spec.arguments.end());
    std::vector<std::string> environment;
    environment.reserve(spec.environment.size() + 64);
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    for (const auto& added : spec.environment) {
        environment.push_back(added.name + "=" + added.value);
    }
    std::vector<char*> argv;
    std::vector<char*> envp;
    argv.reserve(words.size() + 1);
    envp.reserve(environment.size() + 1);
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    for (auto& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(pipe_ends[1], 1);
        ::dup2(null, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    return {pid, pipe_ends[0]};
}

rusage finish(const child& run) {
    char buffer[4096];
    while (::read(run.output, buffer, sizeof buffer) > 0) {
    }
    ::close(run.output);
    int status = 0;
    rusage used{};
    ::wait4(run.pid, &status, 0, &used);
    return used;
}

void wait_for(const fs::path& path) {
    const auto give_up = clock_type::now() + std::chrono::seconds(30);
    while (!fs::exists(path)) {
        if (clock_type::now() > give_up) {
            throw std::runtime_error("the listener never registered");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Past its first look into the inbox.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long voluntary_switches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("voluntary_ctxt_switches:")) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int trials = 20;
    int idle_seconds = 30;
    if (argc > 1) {
        (void)std::from_chars(argv[1], argv[1] + std::char_traits<char>::length(argv[1]), trials);
    }
    if (argc > 2) {
        (void)std::from_chars(argv[2], argv[2] + std::char_traits<char>::length(argv[2]),
                              idle_seconds);
    }
    try {
        const auto home = handoff_integration::make_home();
        const fs::path registration = handoff_integration::registration_path(home.path(), "bob");
        const auto poll = cli_command(home.path())
                              .args({"poll", "bob", "listen", "--pulse-interval", "30"})
                              .process();
        const auto send = cli_command(home.path()).args({"send", "bob", "hello"}).process();
        const auto ack_all = [&] {
            for (const auto& entry : fs::directory_iterator(registration / "inbox")) {
                fs::remove(entry.path());
            }
        };

        std::vector<double> delivered, floor;
        for (int trial = 0; trial < trials; ++trial) {
            // The listener's delivery.
            const child listener = start(poll);
            wait_for(registration / "ready");
            const auto sent = clock_type::now();
            const child sender = start(send);
            pollfd readable{.fd = listener.output, .events = POLLIN, .revents = 0};
            ::poll(&readable, 1, 60'000);
            delivered.push_back(milliseconds(clock_type::now() - sent).count());
            finish(sender);
            finish(listener);
            ack_all();

            // The floor: the same send, seen by inotify.
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ::inotify_add_watch(watch, (registration / "inbox").c_str(), IN_MOVED_TO);
            const auto floor_sent = clock_type::now();
            const child floor_sender = start(send);
            alignas(inotify_event) char event[4096];
            (void)::read(watch, event, sizeof event);
            floor.push_back(milliseconds(clock_type::now() - floor_sent).count());
            ::close(watch);
            finish(floor_sender);
            ack_all();
        }
        (void)std::printf("send -> waiting poll prints, median of %d:  %7.1f ms\n", trials,
                          median(delivered));
        (void)std::printf("send -> inotify sees it (the floor):       %7.1f ms\n", median(floor));
        (void)std::printf("ratio:                                     %7.2f\n",
                          median(delivered) / median(floor));

        const auto idle =
            cli_command(home.path())
                .args({"poll", "alice", "listen", "--pulse-interval", std::to_string(idle_seconds)})
                .process();
        const child listener = start(idle);
        std::this_thread::sleep_for(std::chrono::seconds(idle_seconds) -
                                    std::chrono::milliseconds(300));
        const long switches = voluntary_switches(listener.pid);
        const rusage used = finish(listener);
        const double cpu_ms =
            static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 +
            static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
        (void)std::printf(
            "idle listener, %d s pulse: %ld wake-ups (%.2f a second), %.1f ms of processor\n",
            idle_seconds, switches, static_cast<double>(switches) / idle_seconds, cpu_ms);
    } catch (const std::exception& error) {
        (void)std::fprintf(stderr, "delivery_latency: %s\n", error.what());
        return 1;
    }
    return 0;
}
