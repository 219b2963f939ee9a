// Folders reached through a handle, so that nothing between two calls can
// change what a name means: every entry is named by one path component
// relative to an open folder, and no link or reparse point below it is ever
// followed.
//
//   std::error_code error;
//   auto root = platform::directory::open(data_root, error);  // links in data_root followed
//   auto inbox = root->make_folder("inbox", error);           // 0700, flushed into root
//   error = inbox->create_new_file(".tmp-1", text, platform::flush::yes);
//   if (!error) { error = inbox->rename(".tmp-1", "1.msg", platform::flush::yes); }
//
// Names are one component each, in UTF-8 ("inbox", "1.msg"), never "." or "..",
// never holding a separator; callers pass names they have checked. What the
// system refuses comes back as its error; an entry that is a symbolic link (or
// on Windows any reparse point: a junction, a mount point) where a folder or a
// file was asked for comes back as file_refusal::link, and one of the wrong
// kind as file_refusal::not_regular_file or the system's "not a directory".
//
// POSIX holds a file descriptor of the folder and uses the *at calls with
// O_NOFOLLOW. Windows has no calls relative to a folder handle in its public
// interface: it holds the folder open without FILE_SHARE_DELETE, so that the
// folder can be neither renamed nor removed while the handle lives and its
// path keeps naming it, and opens each entry below by that path with
// FILE_FLAG_OPEN_REPARSE_POINT, refusing one that is a reparse point.
//
// Everything the handle makes is private to the user: folders 0700 and files
// 0600 on POSIX, whatever the umask; on Windows the entries inherit the
// folder's access list (in a user's profile: the user, the administrators
// and the system).
//
// A directory object is move-only and closes its folder when destroyed; it
// may be used from several threads at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_identity.h"
#include "platform/file_lock.h"
#include "platform/file_refusal.h"
#include "platform/owned_handle.h"
#include "platform/readable_file.h"

namespace platform {

// Whether a write waits until the system has put it on storage, so that it
// outlives a crash of the machine.
enum class flush { no, yes };

// How long an open waits for another process that holds the entry without
// sharing it, a writer that has not let go yet, say. Only Windows has such
// holds; POSIX opens never wait for one.
inline constexpr std::chrono::milliseconds held_entry_wait{500};

// What an entry is, looked at without following a link.
enum class entry_kind {
    missing,
    regular,
    directory,
    link,   // a symbolic link, or on Windows any reparse point
    other,  // a FIFO, a socket, a device
};

// Who owns an entry and what its mode allows, as one look at it found them:
// for the messages of the ownership refusals (file_refusal::not_owned,
// file_refusal::writable_by_others, file_refusal::linked).
struct entry_owner {
    std::uint32_t owner = 0;  // POSIX: the owner's user id
    std::uint32_t user = 0;   // POSIX: this process's effective user id
    std::uint32_t mode = 0;   // POSIX: the permission bits (07777)
    std::uint64_t links = 1;  // the number of names the file has
};

// Whether a folder that passes directory::require_private loses the
// permission bits of everyone but its owner.
enum class tighten { no, yes };

class directory {
public:
    // Opens the existing folder at `path`, an absolute path whose links are
    // followed (the caller chose it). No result, with `error` clear, when
    // nothing is there; with `error` set when it cannot be opened or is no
    // folder.
    static std::optional<directory> open(const std::filesystem::path& path, std::error_code& error);

    // The folder's path, for messages; it is never used to reach an entry on
    // POSIX.
    const std::filesystem::path& path() const noexcept { return path_; }

    // The path of the entry `name`, for messages.
    std::filesystem::path path_of(std::string_view name) const;

    // What `name` is, not following a link. Sets `error` only when the system
    // cannot tell (not for a missing entry).
    entry_kind kind_of(std::string_view name, std::error_code& error) const;

    // The names of the entries, "." and ".." left out, in byte order of their
    // UTF-8 form. Entries appearing or going meanwhile may or may not be
    // listed; nothing is listed twice.
    std::vector<std::string> entry_names(std::error_code& error) const;

    // Opens the folder `name`. No result with `error` clear when nothing is
    // there; file_refusal::link for a link; the system's error otherwise.
    std::optional<directory> open_folder(std::string_view name, std::error_code& error) const;

    // Like open_folder, but first creates the folder (0700) when nothing is
    // there, and then flushes this folder, so that the new entry is on storage
    // when it returns.
    std::optional<directory> make_folder(std::string_view name, std::error_code& error) const;

    // Opens the regular file `name` for reading, without waiting (a FIFO
    // cannot hold the caller) and judged on the open handle: a link is
    // file_refusal::link, anything but a regular file
    // file_refusal::not_regular_file, a file above `max_bytes`
    // file_refusal::too_large. No result with `error` clear when nothing is
    // there. A hold (see held_entry_wait) is waited for until `wait_until`,
    // so that a caller opening many files can spend one wait on all of them.
    std::optional<readable_file> open_file(
        std::string_view name, std::uint64_t max_bytes, std::error_code& error,
        std::chrono::steady_clock::time_point wait_until = std::chrono::steady_clock::now() +
                                                           held_entry_wait) const;

    // Creates the file `name` (0600), which must not exist (anything there,
    // a link included, is the system's "file exists"), with exactly
    // `content`; with flush::yes the content is on storage when it returns.
    // A file that could not be written in full is removed again.
    std::error_code create_new_file(std::string_view name, std::string_view content,
                                    flush flushed) const;

    // Renames `from` to `to`, both in this folder, replacing a file (or link)
    // at `to` in one step; a folder at `to` is not replaced. A link is the
    // link itself, never what it names: on Windows any reparse point, a
    // junction or a link to a folder too, which is removed first when the
    // rename cannot replace it. Readers of the
    // replaced file keep reading it. On Windows a file system without POSIX
    // rename semantics (FAT, a network share) cannot replace a file that is
    // open: there the held file is first moved aside to a hidden
    // `.<to>.<pid>-0-<16 hex digits>.tmp`, deleted as its last holder closes
    // it, and a holder that shares no deletion is waited for for
    // held_entry_wait. With flush::yes this folder is flushed afterwards, so
    // that the new name is on storage.
    std::error_code rename(std::string_view from, std::string_view to, flush flushed) const;

    // Moves `from` in this folder to `to` in the folder `target` (on the same
    // volume), replacing nothing: an entry at `to` is the system's "file
    // exists".
    std::error_code move_to(std::string_view from, const directory& target,
                            std::string_view to) const;

    // Removes the entry `name` when it is not a folder (a link goes, never
    // what it points to). Nothing there is the system's "no such file". A
    // read-only file goes too, as POSIX removes one (Windows: its attribute
    // is cleared first, and given back when the file cannot go).
    std::error_code remove_file(std::string_view name) const;

    // Removes the folder `name` when it is empty.
    std::error_code remove_empty_folder(std::string_view name) const;

    // Takes the exclusive lock on the file `name` (created 0600 when missing,
    // never through a link, refused when it is no regular file; on POSIX
    // also refused when it has more than one name, file_refusal::linked, is
    // owned by another user, file_refusal::not_owned, or is writable by
    // others, file_refusal::writable_by_others, and made 0600 when it
    // passes), waiting for
    // it for at most `wait`; a file held without sharing (Windows) is waited
    // for within the same `wait`, as a held lock is. A lock still held by
    // another after that is std::errc::resource_unavailable_try_again; a file
    // still held without sharing is file_refusal::held_without_sharing, a
    // program that is no holder of this lock. The system drops the lock
    // when its holder ends, however it ends (killed, not yet reaped, in
    // another pid namespace): a held lock is a live holder.
    std::optional<file_lock> lock(std::string_view name, std::chrono::milliseconds wait,
                                  std::error_code& error) const;

    // Whether someone holds the exclusive lock of `lock` on the file `name`:
    // another process, or this one through another file_lock. Never waits
    // and never creates the file: nothing there is false. A link there is
    // file_refusal::link, anything but a regular file
    // file_refusal::not_regular_file, each with false; so is a file that
    // another program holds without sharing (Windows; waited for
    // held_entry_wait): file_refusal::held_without_sharing, as `lock` reads
    // it, no holder of the lock. It looks by taking a
    // shared lock for an instant (POSIX flock LOCK_SH, Windows LockFileEx
    // without LOCKFILE_EXCLUSIVE_LOCK): lookers never see each other as
    // holders, and a `lock` taken meanwhile waits that instant.
    bool is_locked(std::string_view name, std::error_code& error) const;

    // When the entry `name` was last written, not following a link (a link's
    // own time). No result with `error` clear when nothing is there; with
    // `error` set when the system cannot tell.
    std::optional<std::chrono::system_clock::time_point> modification_time(
        std::string_view name, std::error_code& error) const;

    // Refuses this folder unless it is the effective user's alone: owned by
    // that user (else file_refusal::not_owned) and writable by no one else,
    // neither its group nor others (else file_refusal::writable_by_others).
    // With tighten::yes a folder that passes is then made 0700, so that no
    // one else can even list it. Judged on the open handle. `seen` gets the
    // owner and mode it found, for a message. Windows: a folder's access list
    // (inherited from the user's profile) says who may use it, which this
    // does not judge: nothing is checked or changed there.
    std::error_code require_private(tighten how, entry_owner& seen) const;

    // The owner and mode of the entry `name`, not following a link, for a
    // message about it; no result when it cannot be looked at, and on
    // Windows.
    std::optional<entry_owner> owner_of(std::string_view name) const;

    // Which folder this handle holds (its device and inode on POSIX), and
    // which entry the name `name` leads to now, not following a link: when
    // the two differ from what a holder saw, the name was given to another
    // entry (removed, moved, replaced). No result when the system cannot tell
    // or nothing is there.
    std::optional<file_identity> identity() const;
    std::optional<file_identity> identity_of(std::string_view name) const;

    // Hands each entry to `visit` with its name and its kind as the listing
    // tells it (entry_kind::missing when the listing does not say, as some
    // file systems do not: ask kind_of), in the listing's order, which is no
    // order at all, and holds one name at a time: a folder of any size is
    // visited in a fixed amount of memory. "." and ".." are left out; entries
    // appearing or going meanwhile may or may not be visited. Windows lists
    // the whole folder first (entry_names).
    void for_each_entry(const std::function<void(std::string_view name, entry_kind kind)>& visit,
                        std::error_code& error) const;

private:
    friend class folder_watch;
    // POSIX: closes the file descriptor; Windows: the HANDLE.
    static void close_handle(std::intptr_t handle) noexcept;
    directory(std::intptr_t handle, std::filesystem::path path) noexcept
        : handle_(handle), path_(std::move(path)) {}

    // POSIX: the file descriptor; Windows: the HANDLE.
    owned_handle<std::intptr_t, -1, &directory::close_handle> handle_;
    std::filesystem::path path_;
};

}  // namespace platform
