#include "platform/parent_death.h"

namespace platform {

// The relay's job object ends this process, and whatever stands between it
// and the relay, when the relay ends: nothing to ask for here.
bool end_with_parent(std::optional<process_id>) noexcept {
    return true;
}

}  // namespace platform
