// platform::directory on Windows: a folder held open without sharing
// deletion, and each entry below it reached by the folder's final path,
// never through a reparse point. Path forms, the replace and the locks are
// in path_forms.cpp, replace.cpp and directory_lock.cpp.
#include "platform/directory.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/entry_open.h"
#include "platform/windows/entry_removal.h"
#include "platform/windows/path_forms.h"
#include "platform/windows/replace.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

DWORD write_all(HANDLE file, std::string_view content) {
    while (!content.empty()) {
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

std::optional<directory> directory::open(const std::filesystem::path& path,
                                         std::error_code& error) {
    error.clear();
    windows::unique_handle folder = windows::hold_folder(windows::openable_form(path), true, error);
    if (!folder) {
        return std::nullopt;
    }
    return directory(windows::as_value(folder.release()), path);
}

void directory::close_handle(std::intptr_t handle) noexcept {
    windows::close_kernel_handle(windows::as_handle(handle));
}

std::filesystem::path directory::path_of(std::string_view name) const {
    return path_ / std::filesystem::path(windows::to_wide(name).value_or(L"\uFFFD"));
}

std::optional<directory> directory::open_folder(std::string_view name,
                                                std::error_code& error) const {
    error.clear();
    const auto path = windows::entry_path(windows::as_handle(handle_.get()), path_, name, error);
    if (!path) {
        return std::nullopt;
    }
    windows::unique_handle folder = windows::hold_folder(*path, false, error);
    if (!folder) {
        return std::nullopt;
    }
    return directory(windows::as_value(folder.release()), path_of(name));
}

std::optional<directory> directory::make_folder(std::string_view name,
                                                std::error_code& error) const {
    error.clear();
    const auto path = windows::entry_path(windows::as_handle(handle_.get()), path_, name, error);
    if (!path) {
        return std::nullopt;
    }
    // The new folder inherits this one's access list.
    const bool made = ::CreateDirectoryW(path->c_str(), nullptr) != 0;
    if (!made) {
        if (const DWORD failed = ::GetLastError(); failed != ERROR_ALREADY_EXISTS) {
            error = windows::system_error(failed);
            return std::nullopt;
        }
    }
    windows::unique_handle folder = windows::hold_folder(*path, false, error);
    if (!folder) {
        if (!error) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return std::nullopt;
    }
    if (made) {
        windows::flush_folder(windows::reach_path(windows::as_handle(handle_.get()), path_));
    }
    return directory(windows::as_value(folder.release()), path_of(name));
}

std::optional<readable_file> directory::open_file(
    std::string_view name, std::uint64_t max_bytes, std::error_code& error,
    std::chrono::steady_clock::time_point wait_until) const {
    error.clear();
    const auto path = windows::entry_path(windows::as_handle(handle_.get()), path_, name, error);
    if (!path) {
        return std::nullopt;
    }
    // Opening never waits on Windows. Backup semantics let a folder be opened
    // too, so that it is refused on the handle like anything else; shared
    // with deletion, so that reading keeps no one from replacing or removing
    // the file.
    DWORD failed = 0;
    windows::unique_handle file = windows::open_entry(
        *path, GENERIC_READ, windows::all_sharing, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, failed, wait_until);
    if (!file) {
        if (!windows::names_nothing(failed)) {
            error = windows::system_error(failed);
        }
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (error = windows::file_refusal_of(file.get(), information); error) {
        return std::nullopt;
    }
    return readable_file::adopt(windows::as_value(file.release()), windows::size_of(information),
                                max_bytes, error);
}

std::error_code directory::create_new_file(std::string_view name, std::string_view content,
                                           flush flushed) const {
    std::error_code error;
    const auto path = windows::entry_path(windows::as_handle(handle_.get()), path_, name, error);
    if (!path) {
        return error;
    }
    // CREATE_NEW fails on anything at the name, a reparse point included.
    // Shared with readers only, so that no one else writes, renames or
    // removes the file while it is made; the right to delete it is for
    // taking it away again through this handle.
    windows::unique_handle file(
        ::CreateFileW(path->c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        return windows::last_error();
    }
    DWORD failed = write_all(file.get(), content);
    if (failed == 0 && flushed == flush::yes && !::FlushFileBuffers(file.get())) {
        failed = ::GetLastError();
    }
    if (failed != 0) {
        // Deleted through the handle: the file under the name is still the one
        // made here.
        FILE_DISPOSITION_INFO disposition{TRUE};
        const bool deleted = ::SetFileInformationByHandle(file.get(), FileDispositionInfo,
                                                          &disposition, sizeof disposition) != 0;
        file.reset();
        if (!deleted) {
            ::DeleteFileW(path->c_str());
        }
        return windows::system_error(failed);
    }
    return {};
}

std::error_code directory::rename(std::string_view from, std::string_view to, flush flushed) const {
    std::error_code error;
    const auto source = windows::entry_path(windows::as_handle(handle_.get()), path_, from, error);
    const auto target =
        source ? windows::entry_path(windows::as_handle(handle_.get()), path_, to, error)
               : std::nullopt;
    if (!target) {
        return error;
    }
    DWORD failed = 0;
    windows::unique_handle moving =
        windows::open_entry(*source, DELETE | SYNCHRONIZE, windows::all_sharing, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, failed);
    if (!moving) {
        return windows::system_error(failed);
    }
    failed = windows::replace(moving.get(), *target);
    // A link in the way is replaced as POSIX replaces one: it goes, and the
    // name is the moved entry's. Only a failed rename pays for the look.
    if (failed != 0 && windows::remove_link(*target)) {
        failed = windows::replace(moving.get(), *target);
    }
    if (failed != 0) {
        return windows::system_error(failed);
    }
    if (flushed == flush::yes) {
        windows::flush_folder(windows::reach_path(windows::as_handle(handle_.get()), path_));
    }
    return {};
}

std::error_code directory::move_to(std::string_view from, const directory& target,
                                   std::string_view to) const {
    std::error_code error;
    const auto source = windows::entry_path(windows::as_handle(handle_.get()), path_, from, error);
    const auto destination = source ? windows::entry_path(windows::as_handle(target.handle_.get()),
                                                          target.path_, to, error)
                                    : std::nullopt;
    if (!destination) {
        return error;
    }
    // Without MOVEFILE_COPY_ALLOWED: a move to another volume fails rather
    // than copying.
    if (!::MoveFileExW(source->c_str(), destination->c_str(), 0)) {
        return windows::last_error();
    }
    return {};
}

std::error_code directory::remove_file(std::string_view name) const {
    std::error_code error;
    const auto path = windows::entry_path(windows::as_handle(handle_.get()), path_, name, error);
    if (!path) {
        return error;
    }
    return windows::remove_entry(*path);
}

std::error_code directory::remove_empty_folder(std::string_view name) const {
    std::error_code error;
    const auto path = windows::entry_path(windows::as_handle(handle_.get()), path_, name, error);
    if (!path) {
        return error;
    }
    // RemoveDirectoryW would remove a junction or a link to a folder: no folder
    // of this one's.
    const DWORD attributes = ::GetFileAttributesW(path->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && windows::is_link(attributes)) {
        return file_refusal::link;
    }
    if (!::RemoveDirectoryW(path->c_str())) {
        return windows::last_error();
    }
    return {};
}

}  // namespace platform
