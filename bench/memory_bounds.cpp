// The most memory a murl process ever holds, against inputs far larger than
// any buffer it should keep: poll delivering inboxes of 1, 4 and 16 messages
// of 60 MB each (and 4 with --json), poll and list over an inbox of 1,000
// and 200,000 entries with long names, and send reading an endless standard
// input; and list over 1,000 and 10,000 agents, whose seconds show how its
// time grows with them. Each line gives the peak resident memory of the run
// (the system's count, from wait4) and its ratio to the yardstick measured
// in the same run: murl --version, which holds nothing but the program
// itself.
//
//   memory_bounds [runs]      (each figure is the median of `runs`, default 5)
//
// POSIX only: the messages are sparse files, the runs fork and exec.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "unit_fixtures.h"

namespace {

namespace fs = std::filesystem;
using handoff_integration::cli_command;

struct usage {
    double peak_mb = 0;
    double seconds = 0;
};

// Runs `spec` with standard input from `input` (a path) and standard output
// to /dev/null; returns its peak resident memory and wall time.
usage measure(const platform::process_spec& spec, const char* input) {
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
    argv.reserve(words.size() + 1);
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (auto& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open(input, O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) {
            ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    rusage used{};
    if (child < 0 || ::wait4(child, &status, 0, &used) != child) {
        throw std::runtime_error("cannot run " + words.front());
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {static_cast<double>(used.ru_maxrss) / 1024.0, took.count()};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    if (argc > 1) {
        (void)std::from_chars(argv[1], argv[1] + std::char_traits<char>::length(argv[1]), runs);
    }
    try {
        const auto home = handoff_integration::make_home();
        const auto floor = cli_command(home.path()).args({"--version"}).process();
        const auto poll = cli_command(home.path())
                              .args({"poll", "bob", "listen", "--pulse-interval", "1"})
                              .process();
        // --json reads each message twice and writes it escaped: a NUL byte
        // becomes 6 bytes, the most any byte takes.
        const auto poll_json =
            cli_command(home.path())
                .args({"poll", "bob", "listen", "--pulse-interval", "1", "--json"})
                .process();
        const auto send = cli_command(home.path()).args({"send", "bob"}).process();
        const fs::path inbox = handoff_integration::registration_path(home.path(), "bob") / "inbox";
        constexpr std::uintmax_t message_bytes = 60ull * 1000 * 1000;

        (void)std::printf("%-56s %10s %8s %8s\n", "run", "peak MB", "ratio", "seconds");
        const auto line = [&](const std::string& name, const platform::process_spec& spec,
                              const char* input) {
            std::vector<double> peaks, floors, seconds;
            for (int i = 0; i < runs; ++i) {
                floors.push_back(measure(floor, "/dev/null").peak_mb);
                const usage run = measure(spec, input);
                peaks.push_back(run.peak_mb);
                seconds.push_back(run.seconds);
            }
            (void)std::printf("%-56s %10.1f %8.2f %8.2f\n", name.c_str(), median(peaks),
                              median(peaks) / median(floors), median(seconds));
        };
        line("murl --version (the yardstick)", floor, "/dev/null");
        int made = 0;
        for (const int count : {1, 4, 16}) {
            for (; made < count; ++made) {
                const fs::path message = inbox / ("m" + std::to_string(made) + ".msg");
                handoff_integration::make_file(message, "");
                fs::resize_file(message, message_bytes);
            }
            line("murl poll, " + std::to_string(count) + " x 60 MB waiting", poll, "/dev/null");
            if (count == 4) {
                line("murl poll --json, 4 x 60 MB of NUL waiting", poll_json, "/dev/null");
            }
        }
        fs::remove_all(inbox);
        line("murl send < /dev/zero (refused at 64 MiB)", send, "/dev/zero");

        // Entries with names of 200 bytes, empty: what a pass holds is their
        // names.
        const auto list = cli_command(home.path()).args({"list"}).process();
        handoff_integration::make_directories(inbox);
        const std::string long_tail(190, 'x');
        std::size_t entries = 0;
        for (const std::size_t count : {std::size_t{1000}, std::size_t{200'000}}) {
            for (; entries < count; ++entries) {
                char number[32];
                (void)std::snprintf(number, sizeof number, "m%07zu", entries);
                handoff_integration::write_file(inbox / (number + long_tail + ".msg"), "");
            }
            const std::string many = std::to_string(count) + " entries of 200-byte names";
            line("murl poll, " + many, poll, "/dev/null");
            line("murl list, an inbox of " + many, list, "/dev/null");
        }
        fs::remove_all(handoff_integration::data_root(home.path()));

        std::size_t agents = 0;
        for (const std::size_t count : {std::size_t{1000}, std::size_t{10'000}}) {
            for (; agents < count; ++agents) {
                handoff_integration::make_directories(
                    handoff_integration::registration_path(home.path(),
                                                           "agent" + std::to_string(agents)) /
                    "inbox");
            }
            line("murl list, " + std::to_string(count) + " agents", list, "/dev/null");
        }
    } catch (const std::exception& error) {
        (void)std::fprintf(stderr, "memory_bounds: %s\n", error.what());
        return 1;
    }
    return 0;
}
