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
#include <string>

#include "store/data_root.h"

namespace murl {

struct home_directories {
    // The user's home (platform::home_directory), if the environment names an
    // absolute one (handoff::is_absolute_path: on Windows a drive, a network
    // share or an extended-length path, each with its root). Any other would
    // name another home in every working directory (or on every current
    // drive), and with it another plugin manifest, so another program to
    // run: it names no home, and is kept in `relative_home` to say why. So
    // is, on Windows, one with a name ending in a blank or a dot
    // (handoff::has_name_ending_in_blank_or_dot), which names two places.
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> relative_home;
    // `TREL_HOME` when set and not empty, else `<home>/.trel` (with a
    // relative home too, so that require_data_root refuses it), else nothing.
    std::optional<std::filesystem::path> data_root;
    // Whether `data_root` is TREL_HOME's rather than the home's.
    bool data_root_from_trel_home = false;

    // `<home>/.claude/plugins/installed_plugins.json`, if there is a home.
    std::optional<std::filesystem::path> plugin_manifest() const;
    // `<home>/.claude/LIVE_AGENT_IDS.json`, if there is a home.
    std::optional<std::filesystem::path> live_agent_ids() const;

    // Why there is no home, for a command that needs one.
    std::string why_no_home() const;

    // The data root, for a command that keeps its data there. Throws
    // murl::failure (exit code 1) when the environment names none; when it is
    // below a home that names no home (`relative_home`), for the home's
    // reason; when it is not an absolute path (handoff::is_absolute_path: any
    // other would name another store in every working directory); when it
    // has a name ending in a blank or a dot on Windows (above); when it
    // holds a "." or ".." component (a folder named on
    // the way, "<dir>/ghost/../store", would be made or used outside it); and
    // when neither it nor the directory above it exists:
    // murl creates its data root, but never a directory above it, so a home
    // that does not exist is not made. Looks at the file system, changes
    // nothing.
    const std::filesystem::path& require_data_root() const;

    // The store at require_data_root(), opened once (store::data_root::open);
    // no result when it does not exist and `how` is create::no.
    std::optional<store::data_root> open_store(store::data_root::create how) const;
};

// Reads the environment. Touches no file.
home_directories resolve_home_directories();

}  // namespace murl
