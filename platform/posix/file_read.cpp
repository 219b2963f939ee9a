#include "platform/file_read.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/posix/read_all.h"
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
    if (const int failed = posix::read_all(file.get(), content); failed != 0) {
        error.assign(failed, std::generic_category());
        return std::nullopt;
    }
    return content;
}

}  // namespace platform
