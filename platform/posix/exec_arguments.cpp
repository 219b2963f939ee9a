/*
 * Copies the program, its arguments and the merged environment into owned strings first, then
 * builds the pointer vectors over those strings.
 */
#include "platform/posix/exec_arguments.h"

#include "platform/child_environment.h"
#include "platform/environment.h"

namespace platform::posix {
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

exec_arguments::exec_arguments(const process_spec& spec)
    : environment_(
          merge_environment(current_environment(), spec.environment, name_case::sensitive)) {
    texts_.reserve(spec.arguments.size() + 1);
    texts_.push_back(spec.program.string());
    texts_.insert(texts_.end(), spec.arguments.begin(), spec.arguments.end());
    // Pointers are taken only once texts_ is complete, because growth could move the strings and
    // leave them dangling. Arguments {"-v"} give argv_ {program, "-v", nullptr}.
    argv_ = null_terminated(texts_);
    envp_ = null_terminated(environment_);
}

}  // namespace platform::posix
