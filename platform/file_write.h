// Writing files that no planted link can redirect, and that are on storage
// once written.
//
//   std::error_code error = platform::create_new_file(temporary, content, platform::flush::yes);
//   if (!error) { error = platform::rename_over(temporary, target, platform::flush::yes); }
//
// Together they replace a file whole: readers of `target` see the old content
// or the new, never a part.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

// Whether a write waits until the system has put it on storage, so that it
// outlives a crash of the machine.
enum class flush { no, yes };

// Creates the file at `path`, which must not exist, with exactly `content`.
// Fails with the system's "file exists" error when anything is at `path`: a
// file, a directory, or a symbolic link, which is never followed (POSIX open
// with O_CREAT | O_EXCL | O_NOFOLLOW, mode 0666 less the umask; Windows
// CreateFileW with CREATE_NEW). With flush::yes the content is on storage
// before it returns (POSIX fsync; Windows FlushFileBuffers). A file that was
// created but could not be written in full is removed again. Returns the
// system's error, or none. Thread-safe.
std::error_code create_new_file(const std::filesystem::path& path, std::string_view content,
                                flush flushed);

// Renames the file `from` to `to` in the same directory, replacing a file at
// `to` in one step. With flush::yes the new name is on storage before it
// returns (POSIX fsync of the directory; Windows MoveFileExW with
// MOVEFILE_WRITE_THROUGH). Returns the system's error, or none; on failure
// `from` is left where it is. Thread-safe.
std::error_code rename_over(const std::filesystem::path& from, const std::filesystem::path& to,
                            flush flushed);

}  // namespace platform
