#include "platform/file_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/unique_fd.h"

namespace platform {

std::optional<std::string> read_file(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    const posix::unique_fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        if (errno != ENOENT && errno != ENOTDIR) {
            error.assign(errno, std::generic_category());
        }
        return std::nullopt;
    }
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got > 0) {
            content.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return content;
        } else if (errno != EINTR) {
            error.assign(errno, std::generic_category());
            return std::nullopt;
        }
    }
}

}  // namespace platform
