/*
 * Opens the path just long enough to read its volume serial number and file index, which together
 * form the identity; a failed open or query gives no value. Links are followed, so a link and its
 * target compare equal.
 */
#include "platform/file_identity.h"

#include <windows.h>

#include "platform/windows/unique_handle.h"

namespace platform {

std::optional<file_identity> file_identity_of(const std::filesystem::path& path) noexcept {
    // Attributes only, shared with every other opener; backup semantics let
    // a directory be opened too.
    const windows::unique_handle file(::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.get(), &information)) {
        return std::nullopt;
    }
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined; high 1 and low 2
    // give 0x100000002.
    return file_identity{.volume = information.dwVolumeSerialNumber,
                         .file = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                                 information.nFileIndexLow};
}

}  // namespace platform
