#include <iostream>

#include <nlohmann/json.hpp>

#include "murl/agent_id.h"
#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/file_io.h"
#include "platform/utf8_path.h"

namespace murl {

int run_whoami(const invocation& context) {
    const auto path = context.homes.live_agent_ids();
    if (!path) {
        throw failure("whoami", "no home directory is set (HOME, or USERPROFILE on Windows)");
    }
    const auto where = platform::utf8_from_path(*path);
    const auto text = read_file_if_present(*path);
    if (!text) {
        throw failure("whoami", "no agent id in use: " + where + " does not exist");
    }
    const auto doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        throw failure("whoami", where + " is not a JSON object");
    }
    const auto last_used = doc.find("last_used");
    if (last_used == doc.end() || !last_used->is_string() ||
        last_used->get_ref<const std::string&>().empty()) {
        throw failure("whoami", "no agent id in use: " + where + " has no last_used id");
    }
    const auto& id = last_used->get_ref<const std::string&>();
    if (!is_valid_agent_id(id)) {
        // Not a usage error: the command line was fine, the host's file is not.
        throw failure("whoami", where + " names an invalid agent id '" + id + "'");
    }
    std::cout << id << '\n';
    return exit_status::ok;
}

}  // namespace murl
