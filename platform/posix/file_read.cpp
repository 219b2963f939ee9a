#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/posix/read_all.h"
#include "platform/posix/unique_fd.h"

namespace platform {
namespace {

// Opens `path` for reading with `flags` added. No descriptor, with `error`
// clear, when nothing is there.
posix::unique_fd open_for_reading(const std::filesystem::path& path, int flags,
                                  std::error_code& error) {
    posix::unique_fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags));
    if (!file && errno != ENOENT && errno != ENOTDIR) {
        error.assign(errno, std::generic_category());
    }
    return file;
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::size_t max_bytes, std::error_code& error) {
    error.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer; O_NOCTTY keeps a
    // terminal from becoming this process's own.
    const posix::unique_fd file = open_for_reading(path, O_NONBLOCK | O_NOCTTY, error);
    if (!file) {
        // What a socket gives, and a device file with no device behind it.
        if (error == std::errc::no_such_device_or_address) {
            error = file_refusal::not_regular_file;
        }
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        error.assign(errno, std::generic_category());
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = file_refusal::not_regular_file;
        return std::nullopt;
    }
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > max_bytes) {
        error = file_refusal::too_large;
        return std::nullopt;
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(status.st_size));
    // One byte past the limit tells a file that grew since fstat.
    const std::size_t most =
        max_bytes == std::numeric_limits<std::size_t>::max() ? max_bytes : max_bytes + 1;
    if (const int failed = posix::read_all(file.get(), content, most); failed != 0) {
        error.assign(failed, std::generic_category());
        return std::nullopt;
    }
    if (content.size() > max_bytes) {
        error = file_refusal::too_large;
        return std::nullopt;
    }
    return content;
}

}  // namespace platform
