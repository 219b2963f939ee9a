/*
 * Turns a rejected agent id into a usage failure that quotes the id; the wording of the expected
 * form must stay in step with store::is_valid_agent_id.
 */
#include "murl/usage.h"

#include "murl/failure.h"
#include "store/agent_id.h"

namespace murl {

void require_valid_agent_id(const std::string& id) {
    if (!store::is_valid_agent_id(id)) {
        throw make_usage_failure(
            "invalid agent id '" + id + "'",
            "expected 1 to 64 letters, digits, '.', '_' or '-', starting with a letter or digit, "
            "not ending in '.', and not a Windows device name (CON, PRN, AUX, NUL, COM0-COM9, "
            "LPT0-LPT9, with or without an extension)");
    }
}

}  // namespace murl
