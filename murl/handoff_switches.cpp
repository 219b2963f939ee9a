#include "murl/handoff_switches.h"

#include "platform/environment.h"

namespace murl {
namespace {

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

}  // namespace murl
