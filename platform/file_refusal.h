// Why the platform layer refused an entry that is there: the one error
// category of its refusals (not a regular file, too large, a link, another
// user's), compared with the error_code that its calls set.
//
//   if (error == platform::file_refusal::too_large) { ... }
//   platform::read_refusal_reason(error, limit);  // "larger than the limit of 1048576 bytes"
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <type_traits>

namespace platform {

// Why something that is there was refused. Compares equal to the error_code
// that the platform layer's calls set; the message is a short reason ("not a
// regular file").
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

}  // namespace platform

template <>
struct std::is_error_code_enum<platform::file_refusal> : std::true_type {};
