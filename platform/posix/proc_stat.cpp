/*
 * Fetches one number from a process's stat line: stat_field_of reads the line into a local buffer
 * and stat_field parses it in place. A vanished process and malformed text both end as an empty
 * result, so callers cannot tell them apart.
 */
#include "platform/posix/proc_stat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "platform/posix/unique_fd.h"

namespace platform::posix {

std::optional<std::uint64_t> stat_field(std::string_view stat, int field) noexcept {
    const std::size_t name_end = stat.rfind(')');
    if (field < 4 || name_end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = stat.substr(name_end + 1);
    // After the name: field 3 (state) onwards, one blank before each.
    for (int skipped = 3; skipped < field; ++skipped) {
        // rest starts with a blank, so the search begins at 1 to pass it. For "7 (a) b) S 1 7" and
        // field 4, rest goes from " S 1 7" to " 1 7", and the value is 1.
        const std::size_t blank = rest.find(' ', 1);
        if (blank == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(blank);
    }
    if (rest.empty() || rest.front() != ' ') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // The number must fill its field: "12x" stops at the x and is refused, "-1" does not parse as
    // unsigned, and a value too large for 64 bits sets error.
    if (error != std::errc() || end == rest.data() ||
        (end != rest.data() + rest.size() && *end != ' ' && *end != '\n')) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> stat_field_of(pid_t pid, int field) noexcept {
    if (pid <= 0) {
        return std::nullopt;
    }
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const unique_fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file) {
        return std::nullopt;
    }
    // The whole line fits: a program name of 16 bytes at most and 52 numbers.
    char buffer[1024];
    ssize_t got = 0;
    do {
        got = ::read(file.get(), buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return std::nullopt;
    }
    return stat_field(std::string_view(buffer, static_cast<std::size_t>(got)), field);
}

}  // namespace platform::posix
