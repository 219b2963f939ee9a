#include "murl/home_directories.h"

#include "murl/failure.h"
#include "platform/environment.h"
#include "platform/utf8_path.h"

namespace murl {

std::optional<std::filesystem::path> home_directories::plugin_manifest() const {
    if (!home) {
        return std::nullopt;
    }
    return *home / ".claude" / "plugins" / "installed_plugins.json";
}

std::optional<std::filesystem::path> home_directories::live_agent_ids() const {
    if (!home) {
        return std::nullopt;
    }
    return *home / ".claude" / "LIVE_AGENT_IDS.json";
}

const std::filesystem::path& home_directories::require_data_root() const {
    if (!data_root) {
        throw failure("finding the data root", "neither TREL_HOME nor a home directory is set");
    }
    return *data_root;
}

home_directories resolve_home_directories() {
    home_directories result;
    result.home = platform::home_directory();
    if (auto trel_home = platform::environment_value("TREL_HOME");
        trel_home && !trel_home->empty()) {
        result.data_root = platform::path_from_utf8(*trel_home);
    } else if (result.home) {
        result.data_root = *result.home / ".trel";
    }
    return result;
}

}  // namespace murl
