// The data root opened, and the murlery in it: which agent ids have a
// registration, and the making of a registration's folder, one spelling per
// id.
#include "store/data_root.h"

#include <algorithm>

#include "platform/path_rules.h"
#include "platform/utf8_path.h"
#include "store/agent_id.h"
#include "store/entry_names.h"
#include "store/store_files.h"

namespace store {
namespace {

// `path` without the separators it ends in: "/a/b//" is "/a/b".
std::filesystem::path without_trailing_separators(std::filesystem::path path) {
    while (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

bool has_dot_component(const std::filesystem::path& path) {
    for (const auto& component : path) {
        if (component == "." || component == "..") {
            return true;
        }
    }
    return false;
}

// Why `path` may not be a data root, judged on its text alone; none when it
// may.
std::optional<refusal> refusal_of(const std::filesystem::path& path) {
    if (!platform::is_absolute_path(path)) {
        return refusal::data_root_not_absolute;
    }
    // Refused rather than trimmed as Win32 trims it: murl would make and use
    // one folder by the extended-length form, and the Win32 form would name
    // another.
    if (platform::has_name_ending_in_blank_or_dot(path)) {
        return refusal::name_ending_in_blank_or_dot;
    }
    // A folder named on the way, "<dir>/ghost/../store", would be made or
    // used outside the data root.
    if (has_dot_component(path)) {
        return refusal::data_root_with_dot_component;
    }
    return std::nullopt;
}

// The names in the murlery, in byte order. Throws store::error.
std::vector<std::string> murlery_entry_names(const platform::directory& murlery) {
    std::error_code failed;
    auto names = murlery.entry_names(failed);
    if (failed) {
        throw error("reading", murlery.path(), failed);
    }
    return names;
}

// The folder `id` of the murlery, only when the murlery lists it in exactly
// that spelling: Windows opens `bob` for `Bob`, and this murl would then read
// and write the registration of another agent. No result when there is none.
std::optional<platform::directory> open_exact_folder(const platform::directory& murlery,
                                                     const std::string& id) {
    const auto names = murlery_entry_names(murlery);
    if (!std::binary_search(names.begin(), names.end(), id)) {
        return std::nullopt;
    }
    return open_folder(murlery, id);
}

}  // namespace

std::optional<data_root> data_root::open(const std::filesystem::path& path, create how) {
    if (const auto refused = refusal_of(path)) {
        throw error("using", path, *refused);
    }
    std::error_code failed;
    auto root = platform::directory::open(path, failed);
    if (root) {
        require_private(*root, platform::tighten::no);
        return data_root(std::move(*root));
    }
    // Looked at whether the data root is missing or cannot be opened: a data
    // root below a folder that is not there (a share that does not answer,
    // say) is named for that folder, whatever keeps it from opening.
    const auto above = folder_above(path);
    std::error_code above_failed;
    auto parent = platform::directory::open(above, above_failed);
    if (!parent) {
        throw error("opening", above, refusal::no_folder_above_data_root);
    }
    if (failed) {
        throw error("opening", path, failed);
    }
    if (how == create::no) {
        return std::nullopt;
    }
    const auto named = without_trailing_separators(path);
    return data_root(make_folder(*parent, platform::utf8_from_path(named.filename())));
}

std::filesystem::path data_root::folder_above(const std::filesystem::path& path) {
    std::filesystem::path above = without_trailing_separators(path).parent_path();
    // `\\?\C:\x` is in `\\?\C:\`, the drive's root folder; `\\?\C:` is the
    // volume itself, no folder. (A drive never ends the parent of a path
    // otherwise: `C:\x` is in `C:\`. On POSIX `/a:/` is the folder `/a:`.)
    if (!above.empty() && above.native().back() == ':') {
        above += std::filesystem::path::preferred_separator;
    }
    return above;
}

std::vector<registration_entry> data_root::registrations() const {
    std::vector<registration_entry> found;
    const auto murlery = open_folder(*root_, entry_names::murlery);
    if (!murlery) {
        return found;
    }
    std::error_code failed;
    for (const std::string& name : murlery_entry_names(*murlery)) {
        if (!is_valid_agent_id(name)) {
            continue;
        }
        const auto kind = murlery->kind_of(name, failed);
        if (kind == platform::entry_kind::directory || kind == platform::entry_kind::link) {
            found.push_back(registration_entry{name, kind});
        }
    }
    return found;
}

registration data_root::make_registration(const std::string& id) const {
    const auto murlery =
        std::make_shared<const platform::directory>(make_folder(*root_, entry_names::murlery));
    if (auto existing = open_exact_folder(*murlery, id)) {
        return registration(id, std::move(*existing), root_, murlery);
    }
    // Looking for a twin and making the folder are one step for every murl
    // that takes the lock: two murls making `Bob` and `bob` at once cannot
    // both see no twin. An existing folder needs no lock, so a send to an
    // agent that has one never waits for it.
    std::error_code failed;
    const auto held = murlery->lock(entry_names::lock, lock_wait, failed);
    if (!held) {
        throw entry_error("locking", *murlery, entry_names::lock, failed);
    }
    const auto names = murlery_entry_names(*murlery);
    if (!std::binary_search(names.begin(), names.end(), id)) {
        const auto twin = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
            return are_letter_case_twins(name, id);
        });
        if (twin != names.end()) {
            throw error("creating", murlery->path_of(id), refusal::letter_case_twin, *twin);
        }
    }
    return registration(id, make_folder(*murlery, id), root_, murlery);
}

std::optional<registration> data_root::open_registration(const std::string& id) const {
    auto murlery = open_folder(*root_, entry_names::murlery);
    if (!murlery) {
        return std::nullopt;
    }
    auto folder = open_exact_folder(*murlery, id);
    if (!folder) {
        return std::nullopt;
    }
    return registration(id, std::move(*folder), root_,
                        std::make_shared<const platform::directory>(std::move(*murlery)));
}

std::optional<registration> data_root::open_registration(const registration_entry& listed) const {
    auto murlery = open_folder(*root_, entry_names::murlery);
    if (!murlery) {
        return std::nullopt;
    }
    // The spelling is the listing's own, so the folder is opened by it
    // directly.
    auto folder = open_folder(*murlery, listed.id);
    if (!folder) {
        return std::nullopt;
    }
    return registration(listed.id, std::move(*folder), root_,
                        std::make_shared<const platform::directory>(std::move(*murlery)));
}

}  // namespace store
