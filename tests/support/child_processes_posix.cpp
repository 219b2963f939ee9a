/*
 * Starts child processes with chosen streams, finds the child of a process through /proc, and
 * waits for an end within a limit. The pid that start_child returns belongs to the caller, who has
 * to reap it. ends_within does so on both of its ways out, but waitpid accepts only this process's
 * own children. The two waits look again at a fixed interval until their time is up.
 */
#include "child_processes_posix.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "fixtures/fixture_error.h"
#include "platform/child_environment.h"
#include "platform/environment.h"

namespace handoff_integration {
namespace {

constexpr auto look_interval = std::chrono::milliseconds(10);

}  // namespace

// A program that cannot be executed is not reported here: the child then ends with status 127.
// Only a failed fork throws.
pid_t start_child(const platform::process_spec& spec, child_streams streams,
                  const std::vector<std::string>& prefix) {
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a copy of a threaded process.
    std::vector<std::string> words = prefix;
    words.push_back(spec.program.string());
    words.insert(words.end(), spec.arguments.begin(), spec.arguments.end());
    std::vector<std::string> environment = platform::merge_environment(
        platform::current_environment(), spec.environment, platform::name_case::sensitive);
    // These pointers lead into `words`, which must not change from here on. execve needs the null
    // at the end.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // execve searches no PATH, so a prefix needs its folder. With the prefix {"env"}, /usr/bin/env
    // runs and gets the real program as its next word.
    const std::string program = prefix.empty() ? spec.program.string() : "/usr/bin/" + prefix[0];
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(streams.in, 0);
        ::dup2(streams.out, 1);
        ::dup2(streams.err, 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (child < 0) {
        throw fixture_error("failed to start " + program,
                            std::error_code(errno, std::generic_category()));
    }
    return child;
}

// The kernel's list is empty until a child exists, so it is read again until a number appears.
// Only the first is taken, and 0 means that none came in time.
pid_t only_child_of(pid_t pid, std::chrono::steady_clock::duration limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < give_up) {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                               "/children");
        pid_t child = 0;
        if (children >> child) {
            return child;
        }
        std::this_thread::sleep_for(look_interval);
    }
    return 0;
}

// Returns the raw wait status, to be read with WIFEXITED and its kin. On nullopt the process has
// been killed and reaped, so no zombie stays and the pid must not be used again.
std::optional<int> ends_within(pid_t pid, std::chrono::steady_clock::duration limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < give_up) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        std::this_thread::sleep_for(look_interval);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

}  // namespace handoff_integration
