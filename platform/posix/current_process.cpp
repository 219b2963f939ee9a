#include "platform/current_process.h"

#include <unistd.h>

extern char** environ;

namespace platform {

std::uint32_t current_process_id() noexcept {
    return static_cast<std::uint32_t>(::getpid());
}

std::vector<std::string> current_environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

}  // namespace platform
