// What execve and posix_spawn take to start a process_spec, built once for
// both the POSIX process runner and platform::run_in_place.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace platform::posix {

// The program path, the argument vector (the program path itself first, then
// `spec.arguments`) and the environment vector (this process's environment
// with `spec.environment` added over it, a name already present replaced),
// each vector ended by a null pointer. The pointers stay valid while the
// object lives; it is neither copied nor moved.
class exec_arguments {
public:
    explicit exec_arguments(const process_spec& spec);
    exec_arguments(const exec_arguments&) = delete;
    exec_arguments& operator=(const exec_arguments&) = delete;

    const char* program() const { return texts_.front().c_str(); }
    char* const* argv() const { return argv_.data(); }
    char* const* envp() const { return envp_.data(); }

private:
    std::vector<std::string> texts_;        // the arguments, program first
    std::vector<std::string> environment_;  // "NAME=value" entries
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

}  // namespace platform::posix
