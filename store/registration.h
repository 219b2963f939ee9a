// A registration: the folder of one agent id below the murlery, its
// descriptor and inbox, and the check-and-register step that keeps it to one
// listener per id.
//
//   const store::registration reg = root->make_registration(id);  // data_root.h
//   auto claim = reg.claim(store::listener_info_for(id, session),
//                          /*bypass_duplicate_check=*/false);
//   if (claim.running_listener) { refuse: another listener runs as *claim.running_listener }
//   ... listen, holding claim.listener_lock ...
//   claim.listener_lock.reset();
//   reg.release();
//
// What a registration's folder holds:
//
//   inbox/          messages for the agent (store::inbox)
//   ready           empty; present while a listener is registered
//   info.json       the listener descriptor (store/listener_info.h)
//   listener.lock   held (exclusively) by the listener for its whole life
//   archive/        messages moved aside by a fresh listener (--setup)
//   .lock           the lock for changes to this folder, held for a few file
//                   operations at a time
//
// Every entry is reached from the registration's folder handle, and a link
// in place of one is refused for that entry, never followed
// (platform/directory.h). Folders and files it makes are the user's alone
// (0700 and 0600 on POSIX), and so must be every folder it uses and every
// lock file it takes (store_files.h). A listener's lock and inbox are judged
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
// store::error. Its calls are const and may run on several threads at once:
// what they change is guarded by the same file locks as between processes.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"
#include "platform/folder_watch.h"
#include "store/inbox.h"
#include "store/listener_info.h"

namespace store {

// How long taking a registration's lock, or the murlery's, waits for another
// holder: each guards a few file operations, so a holder that keeps it longer
// is stuck or hostile, and waiting on would hang this murl.
inline constexpr std::chrono::milliseconds lock_wait{10'000};

// How long a claim waits for the listener lock once it found no running
// listener: only a look at it (registration::is_alive, an instant) can hold
// it then; a holder still there after this is a listener, and the claim is
// refused.
inline constexpr std::chrono::milliseconds listener_lock_wait{1'000};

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

}  // namespace store
