#include "platform/readable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/read_all.h"
#include "platform/posix/regular_file.h"
#include "platform/posix/unique_fd.h"

namespace platform {

std::optional<readable_file> readable_file::open(const std::filesystem::path& path,
                                                 std::uint64_t max_bytes, std::error_code& error) {
    error.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer; O_NOCTTY keeps a
    // terminal from becoming this process's own.
    posix::unique_fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file) {
        if (errno == ENXIO) {
            // What a socket gives, and a device file with no device behind it.
            error = file_refusal::not_regular_file;
        } else if (errno != ENOENT && errno != ENOTDIR) {
            error.assign(errno, std::generic_category());
        }
        return std::nullopt;
    }
    const auto size = posix::regular_file_size(file.get(), error);
    if (!size) {
        return std::nullopt;
    }
    return readable_file::adopt(file.release(), *size, max_bytes, error);
}

void readable_file::close_handle(std::intptr_t handle) noexcept {
    posix::close_descriptor(static_cast<int>(handle));
}

std::size_t readable_file::read(char* buffer, std::size_t capacity, std::error_code& error) const {
    return posix::read_some(static_cast<int>(handle_.get()), buffer, capacity, error);
}

void readable_file::rewind(std::error_code& error) const {
    error.clear();
    if (::lseek(static_cast<int>(handle_.get()), 0, SEEK_SET) != 0) {
        error.assign(errno, std::generic_category());
    }
}

}  // namespace platform
