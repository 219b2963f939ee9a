// Reading a whole file that murl did not make, with bounds, through a moment
// in which another process still holds it.
//
//   std::error_code error;
//   const auto manifest = platform::read_regular_file(path, 1 << 20, error);
//   if (error) { report error; } else if (!manifest) { nothing is there; }
//   if (error == platform::file_refusal::too_large) { ... }
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>

namespace platform {

// Why read_regular_file refused something that is there. Compares equal to
// the error_code that read_regular_file sets; the message is a short reason
// ("not a regular file").
enum class file_refusal {
    // A directory, a FIFO, a socket, a device: anything whose reading could
    // block, never end or mean something else than a file's content.
    not_regular_file = 1,
    // More bytes than the caller's limit.
    too_large,
    // A symbolic link (on Windows, any reparse point) where a file or a
    // folder was asked for: never followed (platform/directory.h).
    link,
    // A store entry that another user owns (platform/directory.h).
    not_owned,
    // A store entry that its group or others may write.
    writable_by_others,
    // A lock file with more than one name: a hard link to a file elsewhere.
    linked,
    // A file that another program holds open without sharing it (Windows
    // only): no lock of murl's, and nothing murl can read or lock.
    held_without_sharing,
};
const std::error_category& file_refusal_category() noexcept;
std::error_code make_error_code(file_refusal refusal) noexcept;

// Why a read failed, in words: the message of `error`, with `max_bytes` named
// for file_refusal::too_large ("larger than the limit of 1048576 bytes").
std::string read_refusal_reason(const std::error_code& error, std::uint64_t max_bytes);

// Returns every byte of the file that anyone may have put at `path`; never blocks
// and never reads more than `max_bytes` (plus one, to see the excess). The
// path is opened without waiting (POSIX O_NONBLOCK, so a FIFO with no writer
// cannot hold the reader; a Windows open never waits), and only a
// regular file is read: anything else sets `error` to
// file_refusal::not_regular_file. A file longer than `max_bytes`, or one that
// grows past it while being read, sets file_refusal::too_large. Symbolic links
// are followed; what counts is the file at their end. Returns no result, with
// `error` clear, when nothing is there (no such file, or a directory on the
// way is missing). On Windows a file that another process has open without
// sharing it (a file renamed into place a moment ago can still be held by the
// process that moved it) cannot be opened for a while: that refusal, and only
// that one, is tried again every 10 ms for about half a second before it is
// reported. Thread-safe.
std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::size_t max_bytes, std::error_code& error);

}  // namespace platform

template <>
struct std::is_error_code_enum<platform::file_refusal> : std::true_type {};
