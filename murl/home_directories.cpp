#include "murl/home_directories.h"

#include <system_error>

#include "murl/failure.h"
#include "platform/directory.h"
#include "platform/environment.h"
#include "platform/path_rules.h"
#include "platform/utf8_path.h"

namespace murl {
namespace {

bool has_dot_component(const std::filesystem::path& path) {
    for (const auto& component : path) {
        if (component == "." || component == "..") {
            return true;
        }
    }
    return false;
}

// Opened as the store opens it: the C++ library's own look cannot see a
// folder in every form Windows has (it takes `\\?\C:\` for none).
bool is_existing_directory(const std::filesystem::path& path) {
    std::error_code error;
    return platform::directory::open(path, error).has_value();
}

// Refused rather than trimmed as Win32 trims it: murl would make and use one
// folder by the extended-length form and the Win32 form would name another.
constexpr const char* ends_in_blank_or_dot =
    "has a name that ends in a blank or a dot, which Windows drops from it, so that the path "
    "names two folders; set it without";

}  // namespace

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
    const std::string where = platform::utf8_from_path(*data_root);
    const std::string named = data_root_from_trel_home
                                  ? "TREL_HOME '" + where + "'"
                                  : "the data root '" + where + "' below the home directory";
    // The home's own reason, whatever the joined path looks like: below the
    // share `\\server\share`, which has no root, `.trel` makes an absolute
    // path, and murl would keep a store below a home it refuses.
    if (!data_root_from_trel_home && relative_home) {
        throw failure(named, why_no_home());
    }
    if (!platform::is_absolute_path(*data_root)) {
        throw failure(named,
                      "not an absolute path, which would name another store in every working "
                      "directory; set an absolute one");
    }
    if (platform::has_name_ending_in_blank_or_dot(*data_root)) {
        throw failure(named, ends_in_blank_or_dot);
    }
    if (has_dot_component(*data_root)) {
        throw failure(named,
                      "holds a '.' or '..' component, which would make or use folders on the "
                      "way; set the path without them");
    }
    if (!is_existing_directory(*data_root)) {
        const auto above = store::data_root::folder_above(*data_root);
        if (!is_existing_directory(above)) {
            throw failure("using the data root " + where,
                          platform::utf8_from_path(above) +
                              " does not exist; murl creates its data root, never a directory "
                              "above it");
        }
    }
    return *data_root;
}

std::optional<store::data_root> home_directories::open_store(store::data_root::create how) const {
    return store::data_root::open(require_data_root(), how);
}

std::string home_directories::why_no_home() const {
    if (relative_home && platform::is_absolute_path(*relative_home)) {
        return "the home directory '" + platform::utf8_from_path(*relative_home) +
               "' (HOME, or USERPROFILE on Windows) " + ends_in_blank_or_dot;
    }
    if (relative_home) {
        return "the home directory '" + platform::utf8_from_path(*relative_home) +
               "' (HOME, or USERPROFILE on Windows) is not an absolute path, which would name "
               "another home in every working directory; set an absolute one";
    }
    return "no home directory is set (HOME, or USERPROFILE on Windows)";
}

home_directories resolve_home_directories() {
    home_directories result;
    if (auto home = platform::home_directory()) {
        const bool usable =
            platform::is_absolute_path(*home) && !platform::has_name_ending_in_blank_or_dot(*home);
        (usable ? result.home : result.relative_home) = std::move(*home);
    }
    if (auto trel_home = platform::environment_value("TREL_HOME");
        trel_home && !trel_home->empty()) {
        result.data_root = platform::path_from_utf8(*trel_home);
        result.data_root_from_trel_home = true;
    } else if (const auto& home = result.home ? result.home : result.relative_home) {
        result.data_root = *home / ".trel";
    }
    return result;
}

}  // namespace murl
