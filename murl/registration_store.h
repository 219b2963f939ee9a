// Listener registrations: which agent ids have a listener, and the check-and-
// register step that keeps it to one listener per id.
//
//   murl::registration_store store(homes.require_data_root());
//   auto claim = store.claim(id, murl::listener_info_for(id), /*bypass_duplicate_check=*/false);
//   if (claim.running_listener) { refuse: another listener runs as *claim.running_listener }
//
// Layout below the data root, one directory per agent id:
//
//   murlery/<id>/inbox/      messages for the agent (murl::inbox)
//   murlery/<id>/ready       empty; present while a listener is registered
//   murlery/<id>/info.json   the listener descriptor, one line of JSON:
//       {"murl_id":"<id>","started":"<UTC time>","mode":"listen","pid":<pid>,
//        "session_id":"<text>","state":"listener","process_start":<number>}
//     where "process_start" is the listener process's start time as the
//     platform tells it (platform::process_start_time); murl writes it when
//     the platform tells one, and a descriptor without it is read as well.
//   murlery/<id>/archive/    messages moved aside by a fresh listener (--setup)
//   murlery/<id>/.lock       murl's lock for changes to this directory
//
// A registration counts as a running listener when `ready` exists and
// `info.json` names a live process other than this one: with a
// "process_start", the process with that id and that start time (an id that
// the system has handed to another process since is no listener); without
// one, any live process with that id. Every operation takes
// the agent id as valid (murl::require_valid_agent_id). Failures throw
// murl::failure naming the file and the operating system's reason.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "platform/process_liveness.h"

namespace murl {

// The largest info.json that murl reads: far above any descriptor murl
// writes (a few hundred bytes, whatever MURL_SESSION_ID holds within reason).
inline constexpr std::size_t max_info_bytes = 64 * 1024;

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
};

// Whether the process that `info` describes still runs: its pid, and its
// start time when the descriptor records one (platform::is_process_running).
bool is_described_process_running(const listener_info& info) noexcept;

// The descriptor of a listener for `id` in this process, started now; the
// session id comes from `MURL_SESSION_ID` (empty when unset).
listener_info listener_info_for(const std::string& id);

// `info` as the one line of JSON that info.json holds: the members in the
// order above ("process_start" only when there is one), no blanks, no line
// break, strings escaped as JSON requires.
std::string to_info_json(const listener_info& info);

// Reads a descriptor; no result when `text` is not one (not JSON, a member
// missing or of the wrong type, a pid out of range, a "process_start" that is
// not a whole number from 0 to 2^64-1).
std::optional<listener_info> parse_info_json(std::string_view text) noexcept;

class registration_store {
public:
    explicit registration_store(const std::filesystem::path& data_root);

    // `<data root>/murlery/<id>`.
    std::filesystem::path registration_dir(const std::string& id) const;

    // The agent ids that have a registration directory, in byte order. Entries
    // that are not directories or not valid agent ids are skipped. Empty when
    // the murlery does not exist.
    std::vector<std::string> agent_ids() const;

    // The listener descriptor of `id`'s registration, whatever its state; no
    // result when there is none or `info.json` holds no descriptor. Throws
    // murl::failure when `info.json` is not a regular file, is larger than
    // max_info_bytes, or cannot be read; reading it never waits.
    std::optional<listener_info> descriptor(const std::string& id) const;

    // The process id of the running listener for `id`, if there is one (see
    // above). A descriptor that is missing, malformed or cannot be read (a
    // FIFO or a directory in place of info.json, say) counts as none.
    std::optional<platform::process_id> running_listener(const std::string& id) const;

    // Creates the registration directory and its inbox if needed and takes
    // the registration's lock. Holding it, no other murl changes the
    // registration.
    platform::file_lock lock(const std::string& id) const;

    struct claim_result {
        // Set when the claim was refused: the pid of the listener already running.
        std::optional<platform::process_id> running_listener;
    };

    // Under the lock: removes the temporary files that killed writers left in
    // the registration and its inbox (remove_stale_temporary_files); unless
    // `bypass_duplicate_check`, refuses when a listener for `id` is running;
    // otherwise writes `info.json` (atomically, by rename) and then `ready`,
    // so that readers never see a half registration.
    claim_result claim(const std::string& id, const listener_info& info,
                       bool bypass_duplicate_check) const;

    // Under the lock, when the descriptor names this process: removes `ready`
    // and marks the descriptor's state "stopped". The registration and its
    // inbox stay; it no longer counts as a running listener. A registration
    // taken over by another process (a handoff child) is left alone.
    void release(const std::string& id) const;

private:
    // descriptor(), with a descriptor that cannot be read taken as none.
    std::optional<listener_info> usable_descriptor(const std::string& id) const;

    std::filesystem::path murlery_;
};

}  // namespace murl
