#include "murl/home_directories.h"

#include <system_error>

#include "murl/failure.h"
#include "platform/environment.h"
#include "platform/error_text.h"
#include "platform/path_rules.h"
#include "platform/utf8_path.h"

namespace murl {
namespace {

// The store's one wording of a name that ends in a blank or a dot, which a
// home is refused for too.
std::string ends_in_blank_or_dot() {
    return platform::error_text(store::refusal::name_ending_in_blank_or_dot);
}

// Whether the store refused `error`'s path as a data root for its text.
bool is_refused_path(const store::error& error) {
    const std::error_code code = error.code();
    return code == store::refusal::data_root_not_absolute ||
           code == store::refusal::name_ending_in_blank_or_dot ||
           code == store::refusal::data_root_with_dot_component;
}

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

std::optional<store::data_root> home_directories::open_store(store::data_root::create how) const {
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
    try {
        return store::data_root::open(*data_root, how);
    } catch (const store::error& error) {
        if (is_refused_path(error)) {
            throw failure(named, error.reason());
        }
        if (error.code() == store::refusal::no_folder_above_data_root) {
            throw failure("using the data root " + where,
                          platform::utf8_from_path(error.entry()) + " " + error.reason());
        }
        throw;
    }
}

std::string home_directories::why_no_home() const {
    if (relative_home && platform::is_absolute_path(*relative_home)) {
        return "the home directory '" + platform::utf8_from_path(*relative_home) +
               "' (HOME, or USERPROFILE on Windows) " + ends_in_blank_or_dot();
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
