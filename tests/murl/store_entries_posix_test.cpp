// The store entry tables' rows with FIFOs, which only POSIX can make: a FIFO
// opened for reading waits for a writer, so any murl that opened one would
// hang.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "store_entries.h"

namespace store_entries {
namespace {

std::string make_fifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0644) != 0) {
        return std::string("cannot make a FIFO here: ") + std::strerror(errno);
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P(fifo, poll_with_a_bad_inbox_entry,
                         testing::Values(inbox_entry_row{"fifo", "pipe.msg", make_fifo, true}),
                         [](const auto& row) { return std::string(row.param.rule); });

}  // namespace
}  // namespace store_entries
