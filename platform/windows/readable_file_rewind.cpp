/*
 * Moves an open file's position back to its first byte, so that the same handle can be read again.
 */
#include "platform/directory.h"

#include <windows.h>

namespace platform {

void readable_file::rewind(std::error_code& error) const {
    error.clear();
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), start, nullptr, FILE_BEGIN)) {
        error.assign(static_cast<int>(::GetLastError()), std::system_category());
    }
}

}  // namespace platform
