/*
 * Drains a handle through a fixed 64 KiB buffer, so the sink grows only by what arrives.
 */
#include "platform/windows/read_all.h"

#include <algorithm>

namespace platform::windows {

DWORD read_all(HANDLE source, std::string& sink, std::size_t most) {
    char buffer[64 * 1024];
    std::size_t left = most;
    while (left > 0) {
        DWORD got = 0;
        // At most 65536, so the cast loses nothing and no read passes the limit.
        const auto wanted = static_cast<DWORD>(std::min(sizeof buffer, left));
        if (!::ReadFile(source, buffer, wanted, &got, nullptr)) {
            return ::GetLastError();
        }
        if (got == 0) {
            return 0;
        }
        sink.append(buffer, got);
        left -= got;
    }
    return 0;
}

}  // namespace platform::windows
