#include "platform/file_lock.h"

#include <windows.h>

#include "platform/windows/unique_handle.h"

namespace platform {

void file_lock::release(std::intptr_t handle) noexcept {
    // Unlocked before the handle closes: the system releases the locks of a
    // closed handle only when it gets round to it.
    const windows::unique_handle file(windows::as_handle(handle));
    OVERLAPPED whole_file{};
    ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &whole_file);
}

}  // namespace platform
