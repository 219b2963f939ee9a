#include <iostream>

#include <nlohmann/json.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/json_output.h"
#include "platform/readable_file.h"
#include "platform/utf8_path.h"
#include "store/agent_id.h"

namespace murl {
namespace {

// The host writes a few ids there; anything much larger is not its file.
constexpr std::size_t max_live_agent_ids_bytes = 1024 * 1024;

}  // namespace

int run_whoami(const invocation& context, const whoami_options& options) {
    const auto path = context.homes.live_agent_ids();
    if (!path) {
        throw failure("whoami", context.homes.why_no_home());
    }
    const auto where = platform::utf8_from_path(*path);
    std::error_code error;
    const auto file = platform::readable_file::open(*path, max_live_agent_ids_bytes, error);
    const auto text = file ? file->read_all(max_live_agent_ids_bytes, error) : std::nullopt;
    if (error) {
        throw failure("whoami: reading " + where,
                      platform::read_refusal_reason(error, max_live_agent_ids_bytes));
    }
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
    if (!store::is_valid_agent_id(id)) {
        // Not a usage error: the command line was fine, the host's file is not.
        throw failure("whoami", where + " names an invalid agent id '" + id + "'");
    }
    if (options.json) {
        write_json_line(std::cout, {{"type", "agent_in_use"}, {"id", id}});
    } else {
        std::cout << id << '\n';
    }
    return exit_status::ok;
}

}  // namespace murl
