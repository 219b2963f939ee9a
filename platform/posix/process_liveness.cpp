#include "platform/process_liveness.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>
#include <string>

#include "platform/posix/unique_fd.h"

namespace platform {
namespace {

bool is_pid(process_id pid) {
    // 0 and negative values address process groups, not a process.
    return pid != 0 && pid <= static_cast<process_id>(std::numeric_limits<pid_t>::max());
}

// Field 22 (starttime) of a /proc/<pid>/stat line. The second field is the
// program's name in parentheses, which may hold blanks and parentheses of its
// own; the fields after it are counted from the last ')'.
std::optional<std::uint64_t> start_time_field(std::string_view stat) {
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = stat.substr(name_end + 1);
    // After the name: field 3 (state) onwards, one blank before each.
    for (int field = 3; field < 22; ++field) {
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
    if (error != std::errc() || end == rest.data() ||
        (end != rest.data() + rest.size() && *end != ' ' && *end != '\n')) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool is_process_alive(process_id pid) noexcept {
    if (!is_pid(pid)) {
        return false;
    }
    if (::kill(static_cast<pid_t>(pid), 0) == 0) {
        return true;
    }
    // EPERM: the process exists but belongs to someone else.
    return errno == EPERM;
}

std::optional<std::uint64_t> process_start_time(process_id pid) noexcept {
    if (!is_pid(pid)) {
        return std::nullopt;
    }
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const posix::unique_fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file) {
        return std::nullopt;
    }
    // The whole line fits: a program name of 16 bytes at most and 50 numbers.
    char buffer[1024];
    ssize_t got = 0;
    do {
        got = ::read(file.get(), buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return std::nullopt;
    }
    return start_time_field(std::string_view(buffer, static_cast<std::size_t>(got)));
}

}  // namespace platform
