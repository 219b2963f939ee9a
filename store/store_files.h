// The file operations the store is made of, each on an entry of a folder
// handle (platform::directory) and each throwing store::error with the entry
// and the system's reason when it fails. No link below the data root is ever
// followed: a link where a folder or a file is expected is refused
// (platform::file_refusal::link).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/directory.h"

namespace store {

// The folder `name` in `parent`; no result when nothing is there.
std::optional<platform::directory> open_folder(const platform::directory& parent,
                                               std::string_view name);

// The folder `name` in `parent`, made (0700, flushed in `parent`) when nothing
// is there.
platform::directory make_folder(const platform::directory& parent, std::string_view name);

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
// so that a later murl can tell when its writer has ended
// (remove_stale_temporary_files). With platform::flush::yes the file is on
// storage before the rename, and the rename before it returns. Whatever can
// fail before the new name appears fails before it.
void write_atomically(const platform::directory& folder, std::string_view name,
                      std::string_view content, platform::flush flushed = platform::flush::no);

// Whether `name` is the name of a temporary file of write_atomically (hidden:
// it starts with '.'), and its writer has ended: the writer's pid is no live
// process, or is a process with another start time. Also taken: the names
// `.<file>.<pid>.tmp` of earlier murls, judged by the pid alone. A visible
// name is never a temporary file.
bool is_stale_temporary_name(std::string_view name);

// Removes the regular files of `folder` that is_stale_temporary_name finds
// stale, left behind by writers that were killed between creating and
// renaming them; what cannot be removed stays, quietly.
void remove_stale_temporary_files(const platform::directory& folder) noexcept;

}  // namespace store
