#include "platform/directory.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <limits>
#include <thread>
#include <utility>

#include "platform/windows/entry_removal.h"
#include "platform/windows/read_all.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

constexpr auto retry_interval = std::chrono::milliseconds(10);

// Paths of this many UTF-16 units or more may exceed what the plain Win32 path
// forms can open, so they go through the extended-length form.
constexpr std::size_t long_path_threshold = 247;

// A held folder takes part in sharing only through a data right (listing is
// one), and shares no deletion: neither a rename nor a removal of the folder
// can open it while the handle lives.
constexpr DWORD folder_access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD folder_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD all_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE as_handle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

std::intptr_t as_value(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

std::error_code system_error(DWORD code) {
    return {static_cast<int>(code), std::system_category()};
}

std::error_code last_error() {
    return system_error(::GetLastError());
}

// What the C runtime's own file opening counts as nothing being there.
bool names_nothing(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
           code == ERROR_INVALID_DRIVE || code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
}

bool is_link(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool is_folder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::uint64_t size_of(const BY_HANDLE_FILE_INFORMATION& information) {
    return (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
}

// A search handle of FindFirstFileExW, closed with FindClose.
class find_handle {
public:
    explicit find_handle(HANDLE value) noexcept : value_(value) {}
    find_handle(const find_handle&) = delete;
    find_handle& operator=(const find_handle&) = delete;
    ~find_handle() {
        if (*this) {
            ::FindClose(value_);
        }
    }
    explicit operator bool() const noexcept { return value_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const noexcept { return value_; }

private:
    HANDLE value_;
};

// The text a function of the GetFullPathNameW kind writes: `query(buffer,
// size)` returns the length written without the terminating NUL when the text
// fits, the size needed with the NUL when it does not, and 0 on failure.
template <class Query>
std::optional<std::wstring> query_text(Query query, DWORD first_size) {
    std::wstring buffer;
    DWORD size = first_size;
    for (;;) {
        buffer.resize(size);
        const DWORD written = query(buffer.data(), size);
        if (written == 0) {
            return std::nullopt;
        }
        if (written < size) {
            buffer.resize(written);
            return buffer;
        }
        size = written;
    }
}

// `path`, absolute, in a form CreateFileW opens whatever its length.
std::wstring openable_form(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    if (text.size() < long_path_threshold || text.starts_with(LR"(\\?\)")) {
        return text;
    }
    const auto full = query_text(
        [&](wchar_t* buffer, DWORD size) {
            return ::GetFullPathNameW(text.c_str(), size, buffer, nullptr);
        },
        0);
    if (!full) {
        return text;
    }
    if (full->starts_with(LR"(\\?\)") || full->starts_with(LR"(\\.\)")) {
        return *full;
    }
    if (full->starts_with(LR"(\\)")) {
        return LR"(\\?\UNC\)" + full->substr(2);
    }
    return LR"(\\?\)" + *full;
}

// The path by which the entries of the folder held by `folder` are reached:
// the folder's own final path, in extended-length form, so that neither a
// link on the way that changed since the folder was opened nor the length of
// the path can lead elsewhere; `fallback` (the path it was opened by) when
// the system cannot tell (a volume without a drive letter, say).
std::wstring reach_path(HANDLE folder, const std::filesystem::path& fallback) {
    auto final_path =
        query_text([&](wchar_t* buffer,
                       DWORD size) { return ::GetFinalPathNameByHandleW(folder, buffer, size, 0); },
                   MAX_PATH);
    std::wstring path = final_path ? std::move(*final_path) : openable_form(fallback);
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') {
        path += L'\\';
    }
    return path;
}

// Whether `name` is one component that stays in its folder: not empty, not
// "." or "..", without a separator, and without ':' (which names a stream of
// a file on NTFS).
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

// The path that reaches `name` in the folder held by `folder`; no result,
// with ERROR_INVALID_NAME in `error`, for a name that is not one plain
// component in UTF-8.
std::optional<std::wstring> entry_path(HANDLE folder, const std::filesystem::path& folder_path,
                                       std::string_view name, std::error_code& error) {
    auto wide = is_plain_name(name) ? windows::to_wide(name) : std::nullopt;
    if (!wide) {
        error = system_error(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    return reach_path(folder, folder_path) + *wide;
}

// UTF-16 to UTF-8; no result for text that is not valid UTF-16 (an unpaired
// surrogate), which no UTF-8 name can reach again.
std::optional<std::string> exact_utf8(std::wstring_view text) {
    const int size = static_cast<int>(text.size());
    const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size,
                                             nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return std::nullopt;
    }
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, narrow.data(), needed,
                          nullptr, nullptr);
    return narrow;
}

// CreateFileW, tried again for a moment while another process holds the entry
// without sharing it (a rename that has not let go yet, say). On failure the
// handle is empty and `failed` holds the system's error.
windows::unique_handle open_entry(const std::wstring& path, DWORD access, DWORD sharing,
                                  DWORD disposition, DWORD flags, DWORD& failed,
                                  std::chrono::steady_clock::time_point give_up =
                                      std::chrono::steady_clock::now() + held_entry_wait) {
    for (;;) {
        windows::unique_handle entry(
            ::CreateFileW(path.c_str(), access, sharing, nullptr, disposition, flags, nullptr));
        if (entry) {
            failed = 0;
            return entry;
        }
        failed = ::GetLastError();
        if (failed != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= give_up) {
            return entry;
        }
        std::this_thread::sleep_for(retry_interval);
    }
}

// Holds the folder at `path`. A reparse point there is followed with
// `follow`, and refused as file_refusal::link without. No handle, with
// `error` clear, when nothing is there.
windows::unique_handle hold_folder(const std::wstring& path, bool follow, std::error_code& error) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    DWORD failed = 0;
    windows::unique_handle folder =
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

// Why the entry open as `file` (never through a reparse point) is no regular
// file, or nothing when it is one; `information` receives what the system
// tells of it.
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

// Puts the folder's own entries on storage, as far as Windows lets a program
// ask for that. FlushFileBuffers takes a handle with write access, which a
// folder grants to fewer users than its listing, and not every file system
// honours it on a folder; where it fails, what the file system's journal
// holds is all there is, and the failure is not reported.
void flush_folder(const std::wstring& path) {
    const windows::unique_handle folder(::CreateFileW(path.c_str(), GENERIC_WRITE, all_sharing,
                                                      nullptr, OPEN_EXISTING,
                                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (folder) {
        ::FlushFileBuffers(folder.get());
    }
}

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
        std::this_thread::sleep_for(retry_interval);
    }
}

// Renames the entry open as `moving` over `target`, with the system's POSIX
// semantics where it offers them and the classic replace where not.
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

}  // namespace

void readable_file::close() noexcept {
    windows::unique_handle(as_handle(std::exchange(handle_, -1))).reset();
}

std::size_t readable_file::read(char* buffer, std::size_t capacity, std::error_code& error) const {
    error.clear();
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(as_handle(handle_), buffer, wanted, &got, nullptr)) {
        error = last_error();
        return 0;
    }
    return got;
}

std::optional<std::string> readable_file::read_all(std::size_t max_bytes,
                                                   std::error_code& error) const {
    error.clear();
    std::string content;
    content.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size_, max_bytes)));
    // One byte past the limit tells a file that grew since it was opened.
    const std::size_t most =
        max_bytes == std::numeric_limits<std::size_t>::max() ? max_bytes : max_bytes + 1;
    if (const DWORD failed = windows::read_all(as_handle(handle_), content, most); failed != 0) {
        error = system_error(failed);
        return std::nullopt;
    }
    if (content.size() > max_bytes) {
        error = file_refusal::too_large;
        return std::nullopt;
    }
    return content;
}

std::optional<directory> directory::open(const std::filesystem::path& path,
                                         std::error_code& error) {
    error.clear();
    windows::unique_handle folder = hold_folder(openable_form(path), true, error);
    if (!folder) {
        return std::nullopt;
    }
    return directory(as_value(folder.release()), path);
}

void directory::close() noexcept {
    windows::unique_handle(as_handle(std::exchange(handle_, -1))).reset();
}

std::filesystem::path directory::path_of(std::string_view name) const {
    return path_ / std::filesystem::path(windows::to_wide(name).value_or(L"\uFFFD"));
}

entry_kind directory::kind_of(std::string_view name, std::error_code& error) const {
    error.clear();
    const auto path = entry_path(as_handle(handle_), path_, name, error);
    if (!path) {
        return entry_kind::missing;
    }
    // The attributes of the entry itself: a reparse point is not followed.
    const DWORD attributes = ::GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (const DWORD failed = ::GetLastError(); !names_nothing(failed)) {
            error = system_error(failed);
        }
        return entry_kind::missing;
    }
    if (is_link(attributes)) {
        return entry_kind::link;
    }
    if (is_folder(attributes)) {
        return entry_kind::directory;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return entry_kind::other;
    }
    return entry_kind::regular;
}

std::vector<std::string> directory::entry_names(std::error_code& error) const {
    error.clear();
    std::vector<std::string> names;
    // FindFirstFileExW, not std::filesystem's directory iterator: the
    // extended-length form of the pattern lets it list a folder whose path is
    // longer than MAX_PATH.
    const std::wstring pattern = reach_path(as_handle(handle_), path_) + L'*';
    WIN32_FIND_DATAW data{};
    const find_handle search(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                                FindExSearchNameMatch, nullptr,
                                                FIND_FIRST_EX_LARGE_FETCH));
    if (!search) {
        // A drive's root folder has no "." and "..": empty, it finds nothing.
        if (const DWORD failed = ::GetLastError(); failed != ERROR_FILE_NOT_FOUND) {
            error = system_error(failed);
        }
        return names;
    }
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        // A name that is not valid UTF-16 has no UTF-8 form by which any call
        // here could reach it: left out.
        if (auto text = exact_utf8(name)) {
            names.push_back(std::move(*text));
        }
    } while (::FindNextFileW(search.get(), &data));
    if (const DWORD failed = ::GetLastError(); failed != ERROR_NO_MORE_FILES) {
        error = system_error(failed);
        names.clear();
        return names;
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<directory> directory::open_folder(std::string_view name,
                                                std::error_code& error) const {
    error.clear();
    const auto path = entry_path(as_handle(handle_), path_, name, error);
    if (!path) {
        return std::nullopt;
    }
    windows::unique_handle folder = hold_folder(*path, false, error);
    if (!folder) {
        return std::nullopt;
    }
    return directory(as_value(folder.release()), path_of(name));
}

std::optional<directory> directory::make_folder(std::string_view name,
                                                std::error_code& error) const {
    error.clear();
    const auto path = entry_path(as_handle(handle_), path_, name, error);
    if (!path) {
        return std::nullopt;
    }
    // The new folder inherits this one's access list.
    const bool made = ::CreateDirectoryW(path->c_str(), nullptr) != 0;
    if (!made) {
        if (const DWORD failed = ::GetLastError(); failed != ERROR_ALREADY_EXISTS) {
            error = system_error(failed);
            return std::nullopt;
        }
    }
    windows::unique_handle folder = hold_folder(*path, false, error);
    if (!folder) {
        if (!error) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return std::nullopt;
    }
    if (made) {
        flush_folder(reach_path(as_handle(handle_), path_));
    }
    return directory(as_value(folder.release()), path_of(name));
}

std::optional<readable_file> directory::open_file(
    std::string_view name, std::uint64_t max_bytes, std::error_code& error,
    std::chrono::steady_clock::time_point wait_until) const {
    error.clear();
    const auto path = entry_path(as_handle(handle_), path_, name, error);
    if (!path) {
        return std::nullopt;
    }
    // Opening never waits on Windows. Backup semantics let a folder be opened
    // too, so that it is refused on the handle like anything else; shared
    // with deletion, so that reading keeps no one from replacing or removing
    // the file.
    DWORD failed = 0;
    windows::unique_handle file =
        open_entry(*path, GENERIC_READ, all_sharing, OPEN_EXISTING,
                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, failed, wait_until);
    if (!file) {
        if (!names_nothing(failed)) {
            error = system_error(failed);
        }
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (error = file_refusal_of(file.get(), information); error) {
        return std::nullopt;
    }
    const std::uint64_t size = size_of(information);
    if (size > max_bytes) {
        error = file_refusal::too_large;
        return std::nullopt;
    }
    return readable_file(as_value(file.release()), size);
}

std::error_code directory::create_new_file(std::string_view name, std::string_view content,
                                           flush flushed) const {
    std::error_code error;
    const auto path = entry_path(as_handle(handle_), path_, name, error);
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
        return last_error();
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
        return system_error(failed);
    }
    return {};
}

std::error_code directory::rename(std::string_view from, std::string_view to, flush flushed) const {
    std::error_code error;
    const auto source = entry_path(as_handle(handle_), path_, from, error);
    const auto target = source ? entry_path(as_handle(handle_), path_, to, error) : std::nullopt;
    if (!target) {
        return error;
    }
    DWORD failed = 0;
    windows::unique_handle moving =
        open_entry(*source, DELETE | SYNCHRONIZE, all_sharing, OPEN_EXISTING,
                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, failed);
    if (!moving) {
        return system_error(failed);
    }
    failed = replace(moving.get(), *target);
    // A link in the way is replaced as POSIX replaces one: it goes, and the
    // name is the moved entry's. Only a failed rename pays for the look.
    if (failed != 0 && windows::remove_link(*target)) {
        failed = replace(moving.get(), *target);
    }
    if (failed != 0) {
        return system_error(failed);
    }
    if (flushed == flush::yes) {
        flush_folder(reach_path(as_handle(handle_), path_));
    }
    return {};
}

std::error_code directory::move_to(std::string_view from, const directory& target,
                                   std::string_view to) const {
    std::error_code error;
    const auto source = entry_path(as_handle(handle_), path_, from, error);
    const auto destination =
        source ? entry_path(as_handle(target.handle_), target.path_, to, error) : std::nullopt;
    if (!destination) {
        return error;
    }
    // Without MOVEFILE_COPY_ALLOWED: a move to another volume fails rather
    // than copying.
    if (!::MoveFileExW(source->c_str(), destination->c_str(), 0)) {
        return last_error();
    }
    return {};
}

std::error_code directory::remove_file(std::string_view name) const {
    std::error_code error;
    const auto path = entry_path(as_handle(handle_), path_, name, error);
    if (!path) {
        return error;
    }
    return windows::remove_entry(*path);
}

std::error_code directory::remove_empty_folder(std::string_view name) const {
    std::error_code error;
    const auto path = entry_path(as_handle(handle_), path_, name, error);
    if (!path) {
        return error;
    }
    // RemoveDirectoryW would remove a junction or a link to a folder: no folder
    // of this one's.
    const DWORD attributes = ::GetFileAttributesW(path->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && is_link(attributes)) {
        return file_refusal::link;
    }
    if (!::RemoveDirectoryW(path->c_str())) {
        return last_error();
    }
    return {};
}

std::optional<file_lock> directory::lock(std::string_view name, std::chrono::milliseconds wait,
                                         std::error_code& error) const {
    error.clear();
    const auto path = entry_path(as_handle(handle_), path_, name, error);
    if (!path) {
        return std::nullopt;
    }
    // Shared with everyone, as file_lock::acquire opens it: the lock, not the
    // sharing, keeps others out. Backup semantics let a folder there be
    // opened, and refused on the handle.
    // A file that another process holds without sharing it is waited for
    // like a held lock.
    const auto give_up = std::chrono::steady_clock::now() + wait;
    DWORD failed = 0;
    windows::unique_handle file = open_entry(
        *path, GENERIC_READ | GENERIC_WRITE, all_sharing, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, failed,
        give_up);
    if (!file) {
        // Held without sharing is no lock: is_locked reads it the same way.
        error = failed == ERROR_SHARING_VIOLATION
                    ? make_error_code(file_refusal::held_without_sharing)
                    : system_error(failed);
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (error = file_refusal_of(file.get(), information); error) {
        return std::nullopt;
    }
    // Tried without waiting, so that a holder that never lets go cannot hold
    // this one for ever. The whole possible range, so that the lock does not
    // depend on the size.
    for (;;) {
        OVERLAPPED whole_file{};
        if (::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                         MAXDWORD, MAXDWORD, &whole_file)) {
            return file_lock(as_value(file.release()));
        }
        const DWORD refused = ::GetLastError();
        if (refused != ERROR_LOCK_VIOLATION) {
            error = system_error(refused);
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            error = std::make_error_code(std::errc::resource_unavailable_try_again);
            return std::nullopt;
        }
        std::this_thread::sleep_for(retry_interval);
    }
}

bool directory::is_locked(std::string_view name, std::error_code& error) const {
    error.clear();
    const auto path = entry_path(as_handle(handle_), path_, name, error);
    if (!path) {
        return false;
    }
    // Opened as lock opens it, but only for reading and never created.
    DWORD failed = 0;
    const windows::unique_handle file = open_entry(
        *path, GENERIC_READ, all_sharing, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, failed);
    if (!file) {
        if (failed == ERROR_SHARING_VIOLATION) {
            error = file_refusal::held_without_sharing;
        } else if (!names_nothing(failed)) {
            error = system_error(failed);
        }
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (error = file_refusal_of(file.get(), information); error) {
        return false;
    }
    // A shared lock over the range lock takes: refused while anyone holds the
    // exclusive one, granted beside other lookers'.
    OVERLAPPED whole_file{};
    if (::LockFileEx(file.get(), LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole_file)) {
        OVERLAPPED same_range{};
        ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &same_range);
        return false;
    }
    const DWORD refused = ::GetLastError();
    if (refused == ERROR_LOCK_VIOLATION) {
        return true;
    }
    error = system_error(refused);
    return false;
}

std::optional<std::chrono::system_clock::time_point> directory::modification_time(
    std::string_view name, std::error_code& error) const {
    error.clear();
    const auto path = entry_path(as_handle(handle_), path_, name, error);
    if (!path) {
        return std::nullopt;
    }
    // The entry's own data: a reparse point is not followed.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path->c_str(), GetFileExInfoStandard, &data)) {
        if (const DWORD failed = ::GetLastError(); !names_nothing(failed)) {
            error = system_error(failed);
        }
        return std::nullopt;
    }
    // 100 ns units since 1601; the system clock counts from 1970.
    constexpr std::int64_t ticks_from_1601_to_1970 = 116'444'736'000'000'000;
    const auto ticks = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
        data.ftLastWriteTime.dwLowDateTime);
    using tick = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            tick(ticks - ticks_from_1601_to_1970)));
}

}  // namespace platform
