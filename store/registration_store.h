// The store below murl's data root: which agent ids have a registration, each
// registration's descriptor and inbox, and the check-and-register step that
// keeps it to one listener per id.
//
//   const auto root = store::data_root::open(path, store::data_root::create::yes);
//   const store::registration reg = root->make_registration(id);
//   auto claim = reg.claim(store::listener_info_for(id, session),
//                          /*bypass_duplicate_check=*/false);
//   if (claim.running_listener) { refuse: another listener runs as *claim.running_listener }
//   ... listen, holding claim.listener_lock ...
//   claim.listener_lock.reset();
//   reg.release();
//
// Layout below the data root, one folder per agent id:
//
//   murlery/<id>/inbox/      messages for the agent (store::inbox)
//   murlery/<id>/ready       empty; present while a listener is registered
//   murlery/<id>/info.json   the listener descriptor, one line of JSON:
//       {"murl_id":"<id>","started":"<UTC time>","mode":"listen","pid":<pid>,
//        "session_id":"<text>","state":"listener","process_start":<number>,
//        "liveness":"lock"}
//     where "process_start" is the listener process's start time as the
//     platform tells it (platform::process_start_time), written when the
//     platform tells one, and "liveness":"lock" says that the listener holds
//     listener.lock for as long as it runs; murl writes both, and reads
//     descriptors without them as well (earlier murls, hand-made ones).
//   murlery/<id>/listener.lock  held (exclusively) by the listener for its
//                               whole life
//   murlery/<id>/archive/    messages moved aside by a fresh listener (--setup)
//   murlery/<id>/.lock       the lock for changes to this folder, held for a
//                            few file operations at a time
//   murlery/.lock            the lock for making a registration's folder (no
//                            agent id: ids start with a letter or a digit)
//
// One spelling per id: ids are compared byte for byte, letter case included,
// on every platform, and a store holds the folder of one spelling of an id
// only. Making a folder for `Bob` while the murlery holds `bob` is refused
// (store::refusal::letter_case_twin, naming `bob`): Windows would hand out
// bob's folder for it, so `Bob` would receive bob's messages there and be a
// second agent on Linux. A registration is found only under the exact
// spelling the murlery lists (on Windows, opening `Bob` would open `bob`).
// A store made by an earlier murl on Linux may hold both spellings; each
// still reaches its own folder there.
//
// The data root is opened once, by its path (links in it followed: it is the
// user's choice); everything below it is reached from folder handles, and a
// link anywhere below it is refused for that entry, never followed
// (platform/directory.h). Folders and files the store makes are the user's
// alone (0700 and 0600 on POSIX), and so must be every folder it uses and
// every lock file it takes: one that another user owns, or that others may
// write, and a lock file with a second name, is refused (store::error with
// the owner and mode), never used; one the user owns that others may read
// is made private (store_files.h). A listener's lock and inbox are judged
// against their names again while it listens (registration::holds).
//
// A registration counts as a running listener when `ready` exists and
// `info.json` describes a listener that is alive (registration::is_alive)
// and is not this process. A descriptor with "liveness":"lock" is alive
// exactly while someone holds listener.lock: the system drops the lock when
// its holder ends, however it ends, so a killed listener that its parent has
// not reaped (a zombie, whose pid lives on), a listener in another pid
// namespace (whose pid means nothing here) and a pid handed to another
// process since are all told right. A descriptor without it is judged by its
// pid: with a "process_start", the process with that id and that start time
// (an id that the system has handed to another process since is no
// listener); without one, any live process with that id. Every operation
// takes the agent id as valid (store::is_valid_agent_id). Failures throw
// store::error.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/process_liveness.h"
#include "store/inbox.h"

namespace store {

// The largest info.json that murl reads: far above any descriptor murl
// writes (to_info_json caps every member so that the whole stays below it).
inline constexpr std::size_t max_info_bytes = 64 * 1024;

// The most bytes of each text member that to_info_json writes: the session
// id, and every other member.
inline constexpr std::size_t max_session_id_bytes = 4096;
inline constexpr std::size_t max_info_member_bytes = 256;

// How long taking a registration's lock, or the murlery's, waits for another
// holder: each guards a few file operations, so a holder that keeps it longer
// is stuck or hostile, and waiting on would hang this murl.
inline constexpr std::chrono::milliseconds lock_wait{10'000};

// How long a claim waits for the listener lock once it found no running
// listener: only a look at it (registration::is_alive, an instant) can hold
// it then; a holder still there after this is a listener, and the claim is
// refused.
inline constexpr std::chrono::milliseconds listener_lock_wait{1'000};

// How a descriptor tells whether its listener is alive.
enum class judged_by {
    pid,   // its pid, and start time when recorded: a descriptor without "liveness"
    lock,  // the registration's listener lock: "liveness":"lock"
};

struct listener_info {
    std::string murl_id;
    std::string started;  // UTC, as 2026-04-19T00:00:00Z
    std::string mode;     // "listen"
    platform::process_id pid = 0;
    std::string session_id;
    std::string state;  // "listener" while it runs, "stopped" once it ended
    // When the process `pid` started (platform::process_start_time); none in
    // descriptors that do not record it.
    std::optional<std::uint64_t> process_start;
    judged_by liveness = judged_by::pid;
};

// Whether the process that `info` describes still runs, by its pid and its
// start time when the descriptor records one (platform::is_process_running):
// the judgement of a descriptor judged_by::pid.
bool is_described_process_running(const listener_info& info) noexcept;

// The descriptor of a listener for `id` in this process, started now, with
// `session_id` as given, judged by its lock.
listener_info listener_info_for(const std::string& id, std::string session_id);

// `info` as the one line of JSON that info.json holds: the members in the
// order above ("process_start" only when there is one, "liveness":"lock" only
// for judged_by::lock, last, so that readers of the earlier members read it
// as before), no blanks, no line break, strings escaped as JSON requires
// (bytes that are not UTF-8 replaced).
// The session id is cut to max_session_id_bytes and every other text member
// to max_info_member_bytes, at a character boundary, so that the line always
// fits max_info_bytes.
std::string to_info_json(const listener_info& info);

// Reads a descriptor; no result when `text` is not one (not JSON, a member
// missing or of the wrong type, a pid out of range, a "process_start" that is
// not a whole number from 0 to 2^64-1, a "liveness" that is no string).
// "liveness":"lock" is judged_by::lock; any other "liveness" text, or none,
// is judged_by::pid: a way of judging that this murl does not know falls
// back to the pid, which keeps a live listener's registration its own.
std::optional<listener_info> parse_info_json(std::string_view text) noexcept;

// An entry of the murlery whose name is an agent id.
struct registration_entry {
    std::string id;
    platform::entry_kind kind;  // a registration is a directory; a link is refused
};

// An entry of a registration that was of the wrong kind and was replaced (or,
// for a folder, moved aside to `moved_to`) by a listener that registered.
struct replaced_entry {
    std::filesystem::path entry;
    platform::entry_kind kind;
    std::optional<std::filesystem::path> moved_to;
};

class registration {
public:
    // The registration `id` in the folder `folder`, not known to any murlery:
    // holds() then looks at its lock's name in the folder only.
    registration(std::string id, platform::directory folder)
        : id_(std::move(id)), folder_(std::move(folder)) {}

    const std::string& id() const noexcept { return id_; }
    const std::filesystem::path& path() const noexcept { return folder_.path(); }

    // The inbox; made (and flushed in the registration) when missing.
    inbox make_inbox() const;
    // The inbox; no result when there is none.
    std::optional<inbox> open_inbox() const;
    // The archive folder of --setup, made when missing.
    platform::directory make_archive() const;

    // The listener descriptor, whatever its state; no result when there is
    // none or `info.json` holds no descriptor. Throws store::error when
    // `info.json` is not a regular file, is larger than max_info_bytes, or
    // cannot be read; reading it never waits.
    std::optional<listener_info> descriptor() const;

    // Whether the listener that `info` (this registration's descriptor)
    // describes is alive: for judged_by::lock, while anyone holds the listener
    // lock, this process included (a listener.lock that cannot be looked at,
    // a link or a FIFO, say, is held by no one); for judged_by::pid, as
    // is_described_process_running says. Never waits, never throws.
    bool is_alive(const listener_info& info) const noexcept;

    // The process id of the running listener, if there is one (see above). A
    // descriptor that is missing, malformed or cannot be read (a FIFO or a
    // folder in place of info.json, say) counts as none.
    std::optional<platform::process_id> running_listener() const;

    // Takes the registration's lock, waiting at most lock_wait. Holding it,
    // no other murl changes the registration.
    platform::file_lock lock() const;

    // Whether the listener lock `listener_lock` (of a claim) is still the
    // lock that others see: listener.lock still names the file it is held
    // on, this registration is still murlery/<id> of its data root and the
    // murlery still `murlery` (device and inode against each name). False
    // once any of them was removed, moved or replaced: others then find no
    // listener, and another may claim the id. Never throws.
    bool holds(const platform::file_lock& listener_lock) const noexcept;

    // A watch on `box` (inbox::watch) that also wakes its waiter when an
    // entry of this registration is removed or moved away: the inbox itself,
    // or listener.lock. None when the system cannot watch the inbox.
    std::optional<platform::folder_watch> watch(const inbox& box) const noexcept;

    // Whether `box` is still the folder that this registration's `inbox`
    // names; false once it was removed, moved or replaced (a send then makes
    // a new one). Never throws.
    bool holds(const inbox& box) const noexcept;

    struct claim_result {
        // Set when the claim was refused: the pid of the listener already
        // running (0 when it holds the listener lock without a descriptor).
        std::optional<platform::process_id> running_listener;
        // What was in the way of listener.lock, info.json and ready, and
        // was replaced.
        std::vector<replaced_entry> replaced;
        // Set when the claim succeeded: the listener lock, which the
        // listener holds for as long as it listens (a descriptor judged_by::lock
        // is alive exactly as long), and lets go of before release(), or
        // before it starts a handoff child, which takes it in its turn.
        std::optional<platform::file_lock> listener_lock;
    };

    // Under the lock: removes the stale temporary files in the registration
    // and its inbox (remove_stale_temporary_files); unless
    // `bypass_duplicate_check`, refuses when a listener is running; takes the
    // listener lock, waiting at most listener_lock_wait, and refuses when
    // someone holds it still, bypass or not: a listener that holds its lock
    // runs, and only lets go of it for the handoff child it starts. Then
    // writes `info.json` (atomically, by rename) and then `ready`, so that
    // readers never see a half registration. An `info.json` or `ready` of the
    // wrong kind (a link, a FIFO) is replaced; a folder there is moved aside
    // to a hidden name first; so is a link, a FIFO or a folder in place of
    // listener.lock, before it is taken (a link or a FIFO is removed). All
    // are named in the result. listener.lock held open by another program
    // that shares it with no one (Windows) is refused as
    // refusal::lock_held_by_another_program: no listener runs. The bypass is
    // for a handoff child, whose relay's descriptor names a live process:
    // judged by pid (a relay of an earlier murl), that would be a running
    // listener.
    claim_result claim(const listener_info& info, bool bypass_duplicate_check) const;

    // Under the lock, when the descriptor names this process (and, judged by
    // its lock, no one holds the listener lock: call it after letting go of
    // yours): removes `ready` and marks the descriptor's state "stopped". The
    // registration and its inbox stay; it no longer counts as a running
    // listener. A registration taken over by another process (a handoff
    // child, a listener that came after), or removed meanwhile, is left
    // alone.
    void release() const;

private:
    friend class data_root;
    registration(std::string id, platform::directory folder,
                 std::shared_ptr<const platform::directory> root,
                 std::shared_ptr<const platform::directory> murlery)
        : id_(std::move(id)),
          folder_(std::move(folder)),
          root_(std::move(root)),
          murlery_(std::move(murlery)) {}

    std::optional<listener_info> usable_descriptor() const;
    // Makes room for a file `name` that a rename will put there
    // (replace_by::rename: a link or a FIFO is left to it), or that is opened
    // in place (replace_by::removal: a link or a FIFO is removed).
    enum class replace_by { rename, removal };
    std::optional<replaced_entry> clear_the_way(std::string_view name, replace_by how) const;

    std::string id_;
    platform::directory folder_;
    // The data root and murlery it was found in; none for a registration
    // made from its folder alone.
    std::shared_ptr<const platform::directory> root_;
    std::shared_ptr<const platform::directory> murlery_;
};

class data_root {
public:
    enum class create { no, yes };

    // Opens the data root at `path`, an absolute path without "." or ".."
    // components. With create::yes it is made (0700) when nothing is there;
    // the folder above it must exist. No result when it does not exist and
    // create::no. An existing data root must be the user's alone
    // (platform::directory::require_private: owned by the user, writable by
    // no one else), or it is refused; it is not made 0700 (it is the
    // user's choice, and may hold more than the store), but every folder
    // murl uses below it is.
    static std::optional<data_root> open(const std::filesystem::path& path, create how);

    const std::filesystem::path& path() const noexcept { return root_->path(); }

    // The folder that holds the data root at `path` (absolute, without "."
    // or ".." components), where open makes it: "/a/b/" is in "/a", and
    // `\\?\C:\x` in the drive's root folder `\\?\C:\`. Text only.
    static std::filesystem::path folder_above(const std::filesystem::path& path);

    // The entries of the murlery whose names are agent ids, in byte order,
    // with their kinds: folders, and links in place of one (which
    // open_registration refuses). Empty when there is no murlery.
    std::vector<registration_entry> registrations() const;

    // The registration of `id`, made (with the murlery, each folder flushed
    // in its parent) when missing; its inbox is made by make_inbox. The
    // folder is made under the murlery's lock (waiting at most lock_wait),
    // and refused with store::refusal::letter_case_twin, the error naming
    // the other spelling (error::in_the_way), when an entry of the murlery
    // differs from `id` only in letter case (are_letter_case_twins); an
    // existing folder of exactly `id` is used without the lock.
    registration make_registration(const std::string& id) const;

    // The registration of `id`, when the murlery lists a folder of exactly
    // that spelling; no result when there is none (another spelling's folder
    // included).
    std::optional<registration> open_registration(const std::string& id) const;

    // The registration of an entry that registrations() listed, in that
    // spelling, without reading the murlery again: a caller that opens every
    // listed registration reads the murlery once. No result when it went
    // meanwhile.
    std::optional<registration> open_registration(const registration_entry& listed) const;

private:
    explicit data_root(platform::directory root)
        : root_(std::make_shared<const platform::directory>(std::move(root))) {}

    std::shared_ptr<const platform::directory> root_;
};

}  // namespace store
