/*
 * Replaces the running process with another program under the same pid. Buffered output is
 * flushed, the argument and environment strings are completed, and pointers to them go to execve.
 * A return from hand_over means failure, because after a successful execve none of this code runs.
 */
#include "platform/handover.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_environment.h"
#include "platform/environment.h"

namespace platform {
namespace {

std::vector<char*> null_terminated(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

handover_failure hand_over(const process_spec& spec) {
    // Text still buffered would be lost, since execve discards the process's memory without
    // running exit handlers.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);

    std::vector<std::string> arguments;
    arguments.reserve(spec.arguments.size() + 1);
    arguments.push_back(spec.program.string());
    arguments.insert(arguments.end(), spec.arguments.begin(), spec.arguments.end());

    std::vector<std::pair<std::string, std::string>> additions;
    for (const environment_variable& variable : spec.environment) {
        additions.emplace_back(variable.name, variable.value);
    }
    std::vector<std::string> environment =
        merge_environment(current_environment(), additions, name_case::sensitive);

    // Both string vectors must be complete by now and stay unchanged until execve, as these
    // pointers lead into their strings.
    const std::vector<char*> argv = null_terminated(arguments);
    const std::vector<char*> envp = null_terminated(environment);
    ::execve(spec.program.c_str(), argv.data(), envp.data());
    return {"exec", std::error_code(errno, std::generic_category())};
}

}  // namespace platform
