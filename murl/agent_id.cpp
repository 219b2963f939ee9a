/*
 * Checks an agent id for length and ASCII character set, giving either a yes or no or a usage
 * failure that quotes the id.
 */
#include "murl/agent_id.h"

#include "murl/failure.h"
#include "platform/ascii.h"

namespace murl {
namespace {

constexpr std::size_t max_agent_id_length = 64;

bool is_ascii_alnum(char c) {
    return platform::is_ascii_letter(c) || (c >= '0' && c <= '9');
}

}  // namespace

bool is_valid_agent_id(std::string_view id) noexcept {
    // The empty test comes first because front() on an empty view is undefined. The first
    // character has the stricter rule: "-x" is refused, "x-" passes.
    if (id.empty() || id.size() > max_agent_id_length || !is_ascii_alnum(id.front())) {
        return false;
    }
    for (const char c : id) {
        if (!is_ascii_alnum(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

void require_valid_agent_id(const std::string& id) {
    if (!is_valid_agent_id(id)) {
        throw make_usage_failure(
            "invalid agent id '" + id + "'",
            "expected 1 to 64 letters, digits, '.', '_' or '-', starting with a "
            "letter or digit");
    }
}

}  // namespace murl
