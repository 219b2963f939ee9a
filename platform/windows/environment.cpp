#include "platform/environment.h"

#include <windows.h>

#include <memory>

#include "platform/windows/environment_block.h"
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

std::vector<std::string> current_environment() {
    std::vector<std::string> entries;
    for (const std::wstring& entry : windows::environment_block_entries()) {
        entries.push_back(windows::to_utf8(entry));
    }
    return entries;
}

namespace windows {

std::vector<std::wstring> environment_block_entries() {
    // Freed however this ends, an allocation that throws included.
    const std::unique_ptr<wchar_t, decltype(&::FreeEnvironmentStringsW)> block(
        ::GetEnvironmentStringsW(), &::FreeEnvironmentStringsW);
    std::vector<std::wstring> entries;
    if (!block) {
        return entries;
    }
    // The block is a run of NUL-terminated entries ended by an empty one.
    for (const wchar_t* entry = block.get(); *entry != L'\0'; entry += entries.back().size() + 1) {
        entries.emplace_back(entry);
    }
    return entries;
}

}  // namespace windows
}  // namespace platform
