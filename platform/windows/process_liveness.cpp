#include "platform/process_liveness.h"

#include <windows.h>

#include "platform/windows/unique_handle.h"

namespace platform {

bool is_process_alive(process_id pid) noexcept {
    if (pid == 0) {
        return false;
    }
    const windows::unique_handle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) {
        // Access denied means there is a process we may not look at.
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD status = 0;
    const BOOL queried = ::GetExitCodeProcess(process.get(), &status);
    // A handle to an ended process stays valid while anyone holds one, so the
    // exit status is what tells. A process that ended with exit code 259
    // (STILL_ACTIVE) looks alive; that is the API's own limit.
    return queried != 0 && status == STILL_ACTIVE;
}

std::optional<std::uint64_t> process_start_time(process_id pid) noexcept {
    if (pid == 0) {
        return std::nullopt;
    }
    const windows::unique_handle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) {
        return std::nullopt;
    }
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!::GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

}  // namespace platform
