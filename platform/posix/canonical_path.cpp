#include "platform/canonical_path.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace platform {

std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path) noexcept {
    try {
        // No file name holds a NUL: realpath(3) would stop there and resolve
        // the path before it, a different file.
        if (path.native().find('\0') != std::string::npos) {
            return std::nullopt;
        }
        // realpath(3) with a null buffer allocates exactly what the result needs.
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
        if (!resolved) {
            return std::nullopt;
        }
        return std::filesystem::path(resolved.get());
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform
