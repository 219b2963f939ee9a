// The listener descriptor: what a registration's info.json says about the
// listener that registered, and the one line of JSON it is written as.
//
//   const store::listener_info mine = store::listener_info_for(id, session);
//   write(store::to_info_json(mine));
//   if (const auto read = store::parse_info_json(text)) { ... read->pid ... }
//
// info.json holds one line of JSON:
//
//   {"murl_id":"<id>","started":"<UTC time>","mode":"listen","pid":<pid>,
//    "session_id":"<text>","state":"listener","process_start":<number>,
//    "liveness":"lock"}
//
// where "process_start" is the listener process's start time as the platform
// tells it (platform::process_start_time), written when the platform tells
// one, and "liveness":"lock" says that the listener holds listener.lock for as
// long as it runs; murl writes both, and reads descriptors without them as
// well (earlier murls, hand-made ones). Every version reads the other members
// and takes a descriptor that lacks one of them for no listener at all, so
// they stay as they are; new members may be added, since every version
// ignores members it does not know. The functions here are pure but for
// listener_info_for and is_described_process_running, which ask the system;
// all are thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/current_process.h"

namespace store {

// The largest info.json that murl reads: far above any descriptor murl
// writes (to_info_json caps every member so that the whole stays below it).
inline constexpr std::size_t max_info_bytes = 64 * 1024;

// The most bytes of each text member that to_info_json writes: the session
// id, and every other member.
inline constexpr std::size_t max_session_id_bytes = 4096;
inline constexpr std::size_t max_info_member_bytes = 256;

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

}  // namespace store
