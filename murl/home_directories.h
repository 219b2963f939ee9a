// Where murl finds the host's files, and the store it keeps its data in.
//
//   const murl::home_directories homes = murl::resolve_home_directories();
//   const auto root = homes.open_store(store::data_root::create::yes);  // throws murl::failure
//
// The host (the coding-assistant program murl is a plugin of) keeps its files
// in `<home>/.claude`. murl's own data root is `TREL_HOME`, or `<home>/.trel`;
// what may be a data root is the store's to decide (store::data_root::open).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "store/data_root.h"

namespace murl {

struct home_directories {
    // The user's home (platform::home_directory), if the environment names an
    // absolute one (platform::is_absolute_path: on Windows a drive, a network
    // share or an extended-length path, each with its root). Any other would
    // name another home in every working directory (or on every current
    // drive), and with it another plugin manifest, so another program to
    // run: it names no home, and is kept in `relative_home` to say why. So
    // is, on Windows, one with a name ending in a blank or a dot
    // (platform::has_name_ending_in_blank_or_dot), which names two places.
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> relative_home;
    // `TREL_HOME` when set and not empty, else `<home>/.trel` (with a
    // relative home too, so that open_store refuses it), else nothing.
    std::optional<std::filesystem::path> data_root;
    // Whether `data_root` is TREL_HOME's rather than the home's.
    bool data_root_from_trel_home = false;

    // `<home>/.claude/plugins/installed_plugins.json`, if there is a home.
    std::optional<std::filesystem::path> plugin_manifest() const;
    // `<home>/.claude/LIVE_AGENT_IDS.json`, if there is a home.
    std::optional<std::filesystem::path> live_agent_ids() const;

    // Why there is no home, for a command that needs one.
    std::string why_no_home() const;

    // The store at `data_root`, opened once (store::data_root::open, which
    // decides whether the path may be a data root); no result when it does
    // not exist and `how` is create::no. Throws murl::failure (exit code 1)
    // when the environment names no data root, and when it is below a home
    // that names no home (`relative_home`), for the home's reason; a data
    // root that the store refuses for its path is named as the environment
    // gave it ("TREL_HOME '<path>'", or "the data root '<path>' below the
    // home directory"), with the store's reason. Other failures of the store
    // throw store::error.
    std::optional<store::data_root> open_store(store::data_root::create how) const;
};

// Reads the environment. Touches no file.
home_directories resolve_home_directories();

}  // namespace murl
