#include "platform/current_executable.h"

#include <cerrno>

namespace platform {

std::filesystem::path current_executable(std::error_code& error) {
    error.clear();
    // The kernel's own record of the image, unaffected by argv[0] and by the
    // working directory.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return path;
}

std::string executable_file_name(std::string_view stem) {
    return std::string(stem);
}

}  // namespace platform
