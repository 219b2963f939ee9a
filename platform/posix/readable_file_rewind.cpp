/*
 * Seeks the descriptor back to byte 0; the offset lives in the kernel, so a const object can do
 * it.
 */
#include "platform/directory.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

void readable_file::rewind(std::error_code& error) const {
    error.clear();
    if (::lseek(static_cast<int>(handle_), 0, SEEK_SET) != 0) {
        error.assign(errno, std::generic_category());
    }
}

}  // namespace platform
