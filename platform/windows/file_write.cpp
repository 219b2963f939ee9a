/*
 * Creates and fills a file that must not exist yet, or renames one file over another; both return
 * an empty code on success and the system's error otherwise.
 */
#include "platform/file_write.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/unique_handle.h"

namespace platform {
namespace {

std::error_code system_error(DWORD code) {
    return {static_cast<int>(code), std::system_category()};
}

DWORD write_all(HANDLE file, std::string_view content) {
    while (!content.empty()) {
        // WriteFile takes a 32-bit count, so larger content goes in pieces of at most 1 GiB: 2.5
        // GiB needs at least three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, content.data(), chunk, &written, nullptr)) {
            return ::GetLastError();
        }
        content.remove_prefix(written);
    }
    return 0;
}

}  // namespace

std::error_code create_new_file(const std::filesystem::path& path, std::string_view content,
                                flush flushed) {
    // CREATE_NEW fails on anything at the path, a link included, so nothing
    // planted there is ever written through. Shared with readers only, so no
    // one else writes while it is made.
    windows::unique_handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return system_error(::GetLastError());
    }
    DWORD failed = write_all(file.get(), content);
    if (failed == 0 && flushed == flush::yes && !::FlushFileBuffers(file.get())) {
        failed = ::GetLastError();
    }
    // Closed before the delete, which this handle's sharing mode would refuse; the error is
    // already kept in `failed`, as later calls may overwrite the last error.
    file.reset();
    if (failed != 0) {
        ::DeleteFileW(path.c_str());
        return system_error(failed);
    }
    return {};
}

std::error_code rename_over(const std::filesystem::path& from, const std::filesystem::path& to,
                            flush flushed) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
    const DWORD how =
        MOVEFILE_REPLACE_EXISTING | (flushed == flush::yes ? MOVEFILE_WRITE_THROUGH : 0);
    if (!::MoveFileExW(from.c_str(), to.c_str(), how)) {
        return system_error(::GetLastError());
    }
    return {};
}

}  // namespace platform
