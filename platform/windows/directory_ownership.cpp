// The Windows side of a store that others cannot steer. Who may use a folder
// is a matter of its access list, which the store's entries inherit from the
// user's profile; murl does not judge access lists, so require_private and
// owner_of have nothing to say here. A held folder cannot be renamed or
// removed (it is held without sharing deletion), so its name keeps leading
// to it (and a watch needs no word of its removal); identities are still
// told, for the lock file.
#include <windows.h>

#include "platform/directory.h"
#include "platform/file_lock.h"
#include "platform/folder_watch.h"
#include "platform/windows/path_forms.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

std::optional<file_identity> identity_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information)) {
        return std::nullopt;
    }
    return file_identity{.volume = information.dwVolumeSerialNumber,
                         .file = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                                 information.nFileIndexLow};
}

}  // namespace

std::error_code directory::require_private(tighten, entry_owner&) const {
    return {};
}

std::optional<entry_owner> directory::owner_of(std::string_view) const {
    return std::nullopt;
}

std::optional<file_identity> directory::identity() const {
    return identity_of_handle(windows::as_handle(handle_.get()));
}

std::optional<file_identity> directory::identity_of(std::string_view name) const {
    const auto wide = windows::to_wide(name);
    if (!wide) {
        return std::nullopt;
    }
    // By the folder's own final path: no length limit, and no link on the
    // way that changed since the folder was opened.
    const std::wstring folder = windows::reach_path(windows::as_handle(handle_.get()), path_);
    // For attributes only, shared with everyone, not following a reparse
    // point.
    const windows::unique_handle entry(::CreateFileW(
        (folder + *wide).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!entry) {
        return std::nullopt;
    }
    return identity_of_handle(entry.get());
}

bool folder_watch::watch_removals_in(const directory&) noexcept {
    return false;
}

std::optional<file_identity> file_lock::identity() const {
    return identity_of_handle(windows::as_handle(handle_.get()));
}

}  // namespace platform
