/*
 * Reads the process environment and hands out copies, so later changes to the environment leave
 * earlier results alone.
 */
#include "platform/environment.h"

#include <cstdlib>

extern char** environ;

namespace platform {

std::optional<std::string> environment_value(std::string_view name) noexcept {
    try {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    } catch (...) {
        // A failed allocation ends up here and looks like an unset variable, since nothing may
        // leave a noexcept function.
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> home_directory() noexcept {
    try {
        auto home = environment_value("HOME");
        // HOME set to nothing counts as unset, so callers never get an empty path.
        if (!home || home->empty()) {
            return std::nullopt;
        }
        return std::filesystem::path(*home);
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<std::string> current_environment() {
    std::vector<std::string> entries;
    // environ itself can be null, for instance after clearenv.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

}  // namespace platform
