#include "platform/standard_streams.h"

#include <signal.h>
#include <unistd.h>

#include <limits>

#include "platform/posix/read_all.h"

namespace platform {

void use_binary_standard_streams() noexcept {}

namespace {

// Runs instead of the default action, which ends the process: the write that
// raised the signal then fails with EPIPE.
extern "C" void on_broken_pipe(int) {}

}  // namespace

void report_broken_pipes() noexcept {
    struct sigaction action {};
    action.sa_handler = on_broken_pipe;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    (void)::sigaction(SIGPIPE, &action, nullptr);
}

std::string read_standard_input(std::size_t most, std::error_code& error) {
    error.clear();
    std::string text;
    // Room for all that may come, made once: grown step by step, the last
    // step would hold the old bytes and twice their room at once. Pages that
    // are never written cost no memory.
    if (most != std::numeric_limits<std::size_t>::max()) {
        text.reserve(most);
    }
    if (const int failed = posix::read_all(STDIN_FILENO, text, most); failed != 0) {
        error.assign(failed, std::generic_category());
    }
    return text;
}

bool standard_input_is_terminal() noexcept {
    return ::isatty(STDIN_FILENO) == 1;
}

bool standard_output_is_terminal() noexcept {
    return ::isatty(STDOUT_FILENO) == 1;
}

void write_standard_output(std::string_view bytes, std::error_code& error) {
    error.clear();
    while (!bytes.empty()) {
        const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
        } else if (put == 0) {
            // Nothing taken and no reason given: trying again could loop for ever.
            error = std::make_error_code(std::errc::io_error);
            return;
        } else if (errno != EINTR) {
            error.assign(errno, std::generic_category());
            return;
        }
    }
}

}  // namespace platform
