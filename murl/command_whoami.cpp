// `murl whoami`: the agent id in use, the host's `last_used` entry of
// `.claude/LIVE_AGENT_IDS.json`, on standard output (--json: an
// "agent_in_use" object); exit code 1 when the host names none, or names one
// that is not a valid agent id.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "platform/readable_file.h"
#include "platform/utf8_path.h"
#include "store/agent_id.h"

namespace murl {
namespace {

// The host writes a few ids there; anything much larger is not its file.
constexpr std::size_t max_live_agent_ids_bytes = 1024 * 1024;

int run_whoami(const invocation& context, printer& out) {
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
    out.agent_in_use(id);
    return exit_status::ok;
}

constexpr const char* whoami_footer =
    R"help(Reads the "last_used" member of <home>/.claude/LIVE_AGENT_IDS.json, the file
in which the host records the agent ids it runs; exit 1 when it names none.

Examples:
  murl whoami                               bob
  murl poll "$(murl whoami)" listen         listen as the agent in use)help";

command_run define_whoami(CLI::App& whoami, bool& json) {
    whoami.add_flag("--json", json,
                    "Print it as a JSON object on one line: type \"agent_in_use\", id");
    return run_whoami;
}

}  // namespace

extern const command whoami_command{"whoami", "Print the agent id the host has in use",
                                    whoami_footer, false, define_whoami};

}  // namespace murl
