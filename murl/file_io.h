// The file operations murl's stores are made of, each throwing murl::failure
// with the path and the operating system's reason when it fails.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_write.h"

namespace murl {

// The whole content of the file at `path`, or no result when nothing is there.
std::optional<std::string> read_file_if_present(const std::filesystem::path& path);

// The whole content of the file at `path`.
std::string read_file(const std::filesystem::path& path);

// The content of the store file at `path`, which anyone may have replaced:
// only a regular file of at most `max_bytes` bytes is read, and opening it
// never waits (platform::read_regular_file), so no FIFO or device can hang
// murl, least of all while it holds a lock. No result when nothing is there;
// throws murl::failure naming the path when something else is there, the file
// is larger than `max_bytes`, or it cannot be read.
std::optional<std::string> read_store_file_if_present(const std::filesystem::path& path,
                                                      std::size_t max_bytes);

// The reason `error` (from platform::read_regular_file with `max_bytes`) gives
// to the user: the system's message, the limit added to a refused size.
std::string read_refusal_reason(const std::error_code& error, std::size_t max_bytes);

// Replaces the file at `path` with exactly `content`: written to a new hidden
// temporary file in the same directory first, then renamed over `path`, so a
// reader sees the old content or the new, never a part. The temporary file is
// created afresh (never through a link or over anything that is there) under
// a name no one can guess:
//
//   .<file name>.<writer pid>-<writer start time, 0 when unknown>-<16 random hex digits>.tmp
//
// so that a later murl can tell when its writer has ended
// (remove_stale_temporary_files). With platform::flush::yes the file and the
// rename are on storage before it returns.
void write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           platform::flush flushed = platform::flush::no);

// Whether `name` is the name of a temporary file of write_file_atomically,
// and its writer has ended: the writer's pid is no live process, or is a
// process with another start time. Also taken: the names `.<file>.<pid>.tmp`
// of earlier murls, judged by the pid alone.
bool is_stale_temporary_name(std::string_view name);

// Removes the temporary files in `dir` that is_stale_temporary_name finds
// stale, left behind by writers that were killed between creating and
// renaming them. Only regular files go; what cannot be removed stays, quietly.
void remove_stale_temporary_files(const std::filesystem::path& dir) noexcept;

// Creates `dir` and its missing parents; an existing directory is fine.
void ensure_directories(const std::filesystem::path& dir);

// The names (UTF-8) of the entries of `dir` that `keep` accepts, in byte
// order; empty when `dir` does not exist.
std::vector<std::string> entry_names(
    const std::filesystem::path& dir,
    const std::function<bool(const std::filesystem::directory_entry& entry,
                             const std::string& name)>& keep);

// Removes the file at `path`; nothing there is fine.
void remove_file(const std::filesystem::path& path);

}  // namespace murl
