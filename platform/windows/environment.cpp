#include "platform/environment.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace platform {
namespace {

std::optional<std::filesystem::path> non_empty_path(std::string_view name) {
    const auto value = environment_value(name);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    auto wide = windows::to_wide(*value);
    if (!wide) {
        return std::nullopt;
    }
    return std::filesystem::path(std::move(*wide));
}

}  // namespace

std::optional<std::string> environment_value(std::string_view name) noexcept {
    try {
        const auto wide_name = windows::to_wide(name);
        if (!wide_name) {
            return std::nullopt;
        }
        std::wstring buffer;
        DWORD size = ::GetEnvironmentVariableW(wide_name->c_str(), nullptr, 0);
        // The value may change between calls; ask again until it fits.
        while (size != 0) {
            buffer.resize(size);
            const DWORD written =
                ::GetEnvironmentVariableW(wide_name->c_str(), buffer.data(), size);
            if (written < size) {
                buffer.resize(written);
                return windows::to_utf8(buffer);
            }
            size = written;
        }
        // Zero means unset, or (on some systems) set to the empty text.
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return std::string();
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> home_directory() noexcept {
    try {
        if (auto profile = non_empty_path("USERPROFILE")) {
            return profile;
        }
        return non_empty_path("HOME");
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform
