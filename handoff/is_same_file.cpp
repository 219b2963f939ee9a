#include "handoff/is_same_file.h"

#include "platform/canonical_path.h"
#include "platform/path_rules.h"

namespace handoff {

bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b) noexcept {
    if (platform::equal_paths(a, b)) {
        return true;
    }
    const auto canonical_a = platform::canonical_path(a);
    const auto canonical_b = platform::canonical_path(b);
    return canonical_a && canonical_b && platform::equal_paths(*canonical_a, *canonical_b);
}

}  // namespace handoff
