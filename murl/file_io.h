// The file operations murl's stores are made of, each throwing murl::failure
// with the path and the operating system's reason when it fails.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace murl {

// The whole content of the file at `path`, or no result when nothing is there.
std::optional<std::string> read_file_if_present(const std::filesystem::path& path);

// The whole content of the file at `path`.
std::string read_file(const std::filesystem::path& path);

// Replaces the file at `path` with exactly `content`: written to a hidden
// temporary file in the same directory first, then renamed over `path`, so a
// reader sees the old content or the new, never a part.
void write_file_atomically(const std::filesystem::path& path, std::string_view content);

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
