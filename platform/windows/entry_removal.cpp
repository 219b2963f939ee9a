#include "platform/windows/entry_removal.h"

#include <windows.h>

#include "platform/file_refusal.h"
#include "platform/windows/unique_handle.h"

namespace platform::windows {
namespace {

std::error_code system_error(DWORD code) {
    return {static_cast<int>(code), std::system_category()};
}

bool is_link(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool set_deleted(HANDLE entry) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(entry, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

// Backup semantics, so that a link to a folder (a folder entry) opens too.
unique_handle open_itself(const std::wstring& path, DWORD access) {
    return unique_handle(::CreateFileW(
        path.c_str(), access | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

bool remove_link(const std::wstring& path) {
    const unique_handle entry = open_itself(path, DELETE);
    FILE_BASIC_INFO basic{};
    return entry &&
           ::GetFileInformationByHandleEx(entry.get(), FileBasicInfo, &basic, sizeof basic) &&
           is_link(basic.FileAttributes) && set_deleted(entry.get());
}

std::error_code remove_entry(const std::wstring& path) {
    const unique_handle entry = open_itself(path, DELETE | FILE_WRITE_ATTRIBUTES);
    if (!entry) {
        return system_error(::GetLastError());
    }
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(entry.get(), FileBasicInfo, &basic, sizeof basic)) {
        return system_error(::GetLastError());
    }
    const DWORD held = basic.FileAttributes;
    // A folder is no file; nor is what a link names that the open followed
    // after all (wine follows a host's link to a folder on every open).
    if (!is_link(held) && (held & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return system_error(ERROR_ACCESS_DENIED);
    }
    // A read-only file refuses deletion on Windows, never on POSIX. Zero
    // times and zero attributes in FILE_BASIC_INFO mean "unchanged", so a
    // file left with no attribute is given FILE_ATTRIBUTE_NORMAL.
    const bool read_only = !is_link(held) && (held & FILE_ATTRIBUTE_READONLY) != 0;
    if (read_only) {
        FILE_BASIC_INFO writable{};
        writable.FileAttributes = held & ~FILE_ATTRIBUTE_READONLY;
        if (writable.FileAttributes == 0) {
            writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        if (!::SetFileInformationByHandle(entry.get(), FileBasicInfo, &writable, sizeof writable)) {
            return system_error(::GetLastError());
        }
    }
    if (set_deleted(entry.get())) {
        return {};
    }
    const std::error_code failed = system_error(::GetLastError());
    if (read_only) {
        FILE_BASIC_INFO restored{};
        restored.FileAttributes = held;
        ::SetFileInformationByHandle(entry.get(), FileBasicInfo, &restored, sizeof restored);
    }
    return failed;
}

}  // namespace platform::windows
