#include "platform/windows/replace.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/windows/entry_open.h"

namespace platform::windows {
namespace {

// FileRenameInfoEx: the toolchain's headers declare it only for a version
// number that _WIN32_WINNT never reaches; the value is the system's.
constexpr auto file_rename_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD rename_replace_if_exists = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD rename_posix_semantics = 0x2;    // FILE_RENAME_FLAG_POSIX_SEMANTICS

// Renames the entry open as `entry` (with DELETE access) to the full path
// `target`; `flags` as FILE_RENAME_INFO takes them. Returns the system's
// error, 0 on success.
DWORD rename_by_handle(HANDLE entry, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags,
                       const std::wstring& target) {
    const std::size_t name_bytes = target.size() * sizeof(wchar_t);
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = flags;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name_bytes);
    std::memcpy(info->FileName, target.data(), name_bytes);
    if (!::SetFileInformationByHandle(entry, kind, info, static_cast<DWORD>(buffer.size()))) {
        return ::GetLastError();
    }
    return 0;
}

DWORD rename_with_posix_semantics(HANDLE entry, const std::wstring& target) {
    return rename_by_handle(entry, file_rename_info_ex,
                            rename_replace_if_exists | rename_posix_semantics, target);
}

// A hidden name for the file that a replace moves out of the way: the form
// of the store's temporary files (.<name>.<pid>-<start>-<16 hex digits>.tmp),
// so that one left by a killed murl is swept like them.
std::wstring aside_path(const std::wstring& target) {
    const std::size_t name_start = target.find_last_of(L'\\') + 1;
    static std::atomic<std::uint64_t> counter = 0;
    const std::uint64_t tag =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (counter++ << 48);
    wchar_t suffix[64];
    (void)std::swprintf(suffix, std::size(suffix), L".%lu-0-%016llx.tmp",
                        static_cast<unsigned long>(::GetCurrentProcessId()),
                        static_cast<unsigned long long>(tag));
    return target.substr(0, name_start) + L'.' + target.substr(name_start) + suffix;
}

// The replace where the system offers no POSIX semantics, which refuses to
// replace a file that anyone holds open, even one who shares deletion, as
// murl's readers do. Such a file can still be renamed and deleted: it is moved
// aside under a hidden name and deleted there (it goes once its last reader
// closes it), and `moving` takes the free name. A reader that looks in between
// finds no file for that instant. A holder that shares no deletion is waited
// for as long as a read waits for one.
DWORD replace_classically(HANDLE moving, const std::wstring& target) {
    const auto give_up = std::chrono::steady_clock::now() + held_entry_wait;
    const auto refused_by_a_holder = [](DWORD code) {
        return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION;
    };
    for (;;) {
        DWORD failed = rename_by_handle(moving, FileRenameInfo, rename_replace_if_exists, target);
        if (!refused_by_a_holder(failed)) {
            return failed;
        }
        // Opened by handle, so that what is moved aside and deleted is the
        // file judged here: never a folder, never what a reparse point names.
        const windows::unique_handle held(
            ::CreateFileW(target.c_str(), DELETE | SYNCHRONIZE, all_sharing, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (held) {
            BY_HANDLE_FILE_INFORMATION information{};
            if (!::GetFileInformationByHandle(held.get(), &information) ||
                is_folder(information.dwFileAttributes)) {
                return failed;
            }
            if (rename_by_handle(held.get(), FileRenameInfo, 0, aside_path(target)) == 0) {
                FILE_DISPOSITION_INFO disposition{TRUE};
                ::SetFileInformationByHandle(held.get(), FileDispositionInfo, &disposition,
                                             sizeof disposition);
                failed = rename_by_handle(moving, FileRenameInfo, rename_replace_if_exists, target);
                if (!refused_by_a_holder(failed)) {
                    return failed;
                }
            }
        } else if (const DWORD refused = ::GetLastError();
                   refused != ERROR_SHARING_VIOLATION && refused != ERROR_FILE_NOT_FOUND) {
            return refused;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            return failed;
        }
        std::this_thread::sleep_for(held_entry_retry);
    }
}

}  // namespace

DWORD replace(HANDLE moving, const std::wstring& target) {
    // With the system's POSIX semantics the name is replaced even while
    // readers (who share deletion) hold the old file; they keep reading it.
    const DWORD failed = rename_with_posix_semantics(moving, target);
    if (failed == ERROR_INVALID_PARAMETER || failed == ERROR_NOT_SUPPORTED ||
        failed == ERROR_INVALID_FUNCTION) {
        // Not offered (an older system, a file system such as FAT or a
        // network share, wine): the classic replace, which a held target
        // refuses, so such a target is moved out of the way first.
        return replace_classically(moving, target);
    }
    return failed;
}

}  // namespace platform::windows
