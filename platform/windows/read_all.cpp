#include "platform/windows/read_all.h"

#include <algorithm>

#include "platform/read_to_end.h"

namespace platform::windows {

std::size_t read_some(HANDLE source, char* buffer, std::size_t capacity, std::error_code& error) {
    error.clear();
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(source, buffer, wanted, &got, nullptr)) {
        error.assign(static_cast<int>(::GetLastError()), std::system_category());
        return 0;
    }
    return got;
}

DWORD read_all(HANDLE source, std::string& sink, std::size_t most) {
    return static_cast<DWORD>(
        read_to_end(
            [source](char* buffer, std::size_t capacity, std::error_code& error) {
                return read_some(source, buffer, capacity, error);
            },
            sink, most)
            .value());
}

}  // namespace platform::windows
