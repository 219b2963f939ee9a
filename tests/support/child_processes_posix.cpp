#include "child_processes_posix.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <thread>

namespace handoff_integration {
namespace {

constexpr auto look_interval = std::chrono::milliseconds(10);

}  // namespace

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
