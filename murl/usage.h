// Checks of the command line that several commands share; each throws a
// usage failure (exit code 64) that says what was expected.
#pragma once

#include <string>

namespace murl {

// Throws a usage failure naming `id` when it is not a valid agent id
// (store::is_valid_agent_id). Call before any file access that uses it.
void require_valid_agent_id(const std::string& id);

}  // namespace murl
