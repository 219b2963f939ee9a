// Where murl finds the host's files and keeps its own data.
//
//   const murl::home_directories homes = murl::resolve_home_directories();
//   const auto root = homes.require_data_root();   // throws murl::failure
//
// The host (the coding-assistant program murl is a plugin of) keeps its files
// in `<home>/.claude`. murl's own data root is `TREL_HOME`, or `<home>/.trel`.
#pragma once

#include <filesystem>
#include <optional>

namespace murl {

struct home_directories {
    // The user's home (platform::home_directory), if the environment names one.
    std::optional<std::filesystem::path> home;
    // `TREL_HOME` when set and not empty, else `<home>/.trel`, else nothing.
    std::optional<std::filesystem::path> data_root;

    // `<home>/.claude/plugins/installed_plugins.json`, if there is a home.
    std::optional<std::filesystem::path> plugin_manifest() const;
    // `<home>/.claude/LIVE_AGENT_IDS.json`, if there is a home.
    std::optional<std::filesystem::path> live_agent_ids() const;
    // The data root; throws murl::failure when the environment names none.
    const std::filesystem::path& require_data_root() const;
};

// Reads the environment. Touches no file.
home_directories resolve_home_directories();

}  // namespace murl
