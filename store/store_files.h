// The file operations the store is made of, each on an entry of a folder
// handle (platform::directory) and each throwing store::error with the entry
// and the system's reason when it fails. No link below the data root is ever
// followed: a link where a folder or a file is expected is refused
// (platform::file_refusal::link).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/directory.h"
#include "store/error.h"

namespace store {

// The folder `name` in `parent`; no result when nothing is there. The folder
// must be the user's alone (platform::directory::require_private) and is
// made 0700: one that another user owns or may write is refused with an
// error naming its owner and mode, never used.
std::optional<platform::directory> open_folder(const platform::directory& parent,
                                               std::string_view name);

// The folder `name` in `parent`, made (0700, flushed in `parent`) when nothing
// is there; an existing one is judged as open_folder judges it.
platform::directory make_folder(const platform::directory& parent, std::string_view name);

// Throws unless `folder` is the user's alone, as open_folder requires, making
// it 0700 with platform::tighten::yes.
void require_private(const platform::directory& folder, platform::tighten how);

// The error for `action` on the entry `name` of `folder`, which failed with
// `failed`: for a refusal of its owner or mode, with the owner and mode that
// a look at it finds; a file that the system would not open
// (std::errc::permission_denied) and that another user owns is refused as
// platform::file_refusal::not_owned.
error entry_error(std::string action, const platform::directory& folder, std::string_view name,
                  std::error_code failed);

// The content of the file `name` in `folder`, which anyone may have replaced:
// only a regular file of at most `max_bytes` bytes is read, opened without
// waiting and judged on the open handle. No result when nothing is there.
std::optional<std::string> read_small_file(const platform::directory& folder, std::string_view name,
                                           std::size_t max_bytes);

// Replaces the file `name` in `folder` with exactly `content`: written to a
// new hidden file in the same folder first, then renamed over `name`, so a
// reader sees the old content or the new, never a part. The temporary file is
// created afresh (never through a link or over anything that is there) under
// a name no one can guess:
//
//   .<name>.<writer pid>-<writer start time, 0 when unknown>-<16 random hex digits>.tmp
//
// whose writer part tells a reader who made it; a later murl removes it once
// it is stale (remove_stale_temporary_files). With platform::flush::yes the
// file is on storage before the rename, and the rename before it returns.
// Whatever can fail before the new name appears fails before it.
void write_atomically(const platform::directory& folder, std::string_view name,
                      std::string_view content, platform::flush flushed = platform::flush::no);

// Whether `name` is the name of a temporary file of write_atomically: hidden
// (it starts with '.'), `.<file>.<pid>-<start>-<16 hex digits>.tmp`, or the
// `.<file>.<pid>.tmp` of earlier murls. A visible name is never one.
bool is_temporary_name(std::string_view name);

// How long after its last change a temporary file is taken for the leftover
// of a writer that ended. A write changes its file until its last byte is
// written (a message is 64 MiB at most), then flushes and renames it: seconds,
// far below this.
inline constexpr std::chrono::minutes stale_temporary_age{60};

// Removes the regular files of `folder` with a temporary name
// (is_temporary_name) that were last changed more than stale_temporary_age
// before `now`: the leftovers of writers killed between creating and
// renaming them. What cannot be removed stays, quietly; so does a file whose
// time lies in the future (the clock was set back).
//
// Staleness is read from the file, never from the writer's pid in its name:
// a pid tells nothing about a writer in another pid namespace sharing the
// store (the same number names another process here, or none), nor about one
// whose pid was handed on. Age holds for every writer, wherever it runs. A
// writer that is held longer than the bound between its last byte and its
// rename (stopped, say) finds its file gone: its rename fails and the write
// reports it, so nothing is lost unsaid and nothing half written is shown.
void remove_stale_temporary_files(
    const platform::directory& folder,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) noexcept;

}  // namespace store
