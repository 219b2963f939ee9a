/*
 * Asks Windows for the running program's path, growing the buffer until it fits, and builds
 * executable file names from a stem.
 */
#include "platform/current_executable.h"

#include <windows.h>

namespace platform {

std::filesystem::path current_executable(std::error_code& error) {
    error.clear();
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD written = ::GetModuleFileNameW(nullptr, buffer.data(), size);
        if (written == 0) {
            error.assign(static_cast<int>(::GetLastError()), std::system_category());
            return {};
        }
        // A result that fills the buffer was cut short; grow and ask again.
        if (written < size) {
            buffer.resize(written);
            return std::filesystem::path(std::move(buffer));
        }
        // On truncation the call returns only the buffer's size, not the size needed, so the size
        // doubles: 260, 520, 1040.
        buffer.resize(static_cast<std::size_t>(size) * 2);
    }
}

// Appends without checking the stem: "a.exe" becomes "a.exe.exe".
std::string executable_file_name(std::string_view stem) {
    return std::string(stem) + ".exe";
}

}  // namespace platform
