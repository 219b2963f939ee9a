#include "platform/windows/entry_open.h"

#include <thread>

namespace platform::windows {

unique_handle open_entry(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition,
                         DWORD flags, DWORD& failed,
                         std::chrono::steady_clock::time_point give_up) {
    for (;;) {
        unique_handle entry(
            ::CreateFileW(path.c_str(), access, sharing, nullptr, disposition, flags, nullptr));
        if (entry) {
            failed = 0;
            return entry;
        }
        failed = ::GetLastError();
        if (failed != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= give_up) {
            return entry;
        }
        std::this_thread::sleep_for(held_entry_retry);
    }
}

unique_handle hold_folder(const std::wstring& path, bool follow, std::error_code& error) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    DWORD failed = 0;
    unique_handle folder =
        open_entry(path, folder_access, folder_sharing, OPEN_EXISTING, flags, failed);
    if (!folder) {
        if (!names_nothing(failed)) {
            error = system_error(failed);
        }
        return folder;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(folder.get(), &information)) {
        error = last_error();
        folder.reset();
    } else if (!follow && is_link(information.dwFileAttributes)) {
        error = file_refusal::link;
        folder.reset();
    } else if (!is_folder(information.dwFileAttributes)) {
        error = system_error(ERROR_DIRECTORY);
        folder.reset();
    }
    return folder;
}

std::error_code file_refusal_of(HANDLE file, BY_HANDLE_FILE_INFORMATION& information) {
    if (!::GetFileInformationByHandle(file, &information)) {
        return last_error();
    }
    if (is_link(information.dwFileAttributes)) {
        return file_refusal::link;
    }
    // A folder (opened with backup semantics), a device, a pipe.
    if (is_folder(information.dwFileAttributes) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0 ||
        ::GetFileType(file) != FILE_TYPE_DISK) {
        return file_refusal::not_regular_file;
    }
    return {};
}

// FlushFileBuffers takes a handle with write access, which a folder grants
// to fewer users than its listing, and not every file system honours it on
// a folder; where it fails, what the file system's journal holds is all
// there is.
void flush_folder(const std::wstring& path) {
    const unique_handle folder(::CreateFileW(path.c_str(), GENERIC_WRITE, all_sharing, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (folder) {
        ::FlushFileBuffers(folder.get());
    }
}

}  // namespace platform::windows
