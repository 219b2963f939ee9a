/*
 * Turns environment text into the typed values that steer a handoff, keeping no state and treating
 * malformed text like an unset variable.
 */
#include "murl/handoff_switches.h"

#include <charconv>

#include "platform/environment.h"

namespace murl {
namespace {

// An unset variable holds no value and so compares unequal to "1", just like "0" or "true".
bool is_on(std::string_view name) {
    return platform::environment_value(name) == "1";
}

}  // namespace

handoff_switches read_handoff_switches() {
    return handoff_switches{
        .trampoline_guard = is_on(trampoline_guard_variable),
        .handoff_child = is_on(handoff_child_variable),
        .under_wrapper = is_on(under_wrapper_variable),
    };
}

std::optional<platform::process_id> read_relay_pid() {
    const auto text = platform::environment_value(relay_pid_variable);
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    platform::process_id pid = 0;
    const auto [end, failed] = std::from_chars(text->data(), text->data() + text->size(), pid);
    // A number too large for process_id sets `failed`. "0042" gives 42; "0" gives no result.
    if (failed != std::errc() || end != text->data() + text->size() || pid == 0) {
        return std::nullopt;
    }
    return pid;
}

}  // namespace murl
