#include "store/registration_store.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/current_process.h"
#include "platform/utf8_path.h"
#include "store/agent_id.h"
#include "store/store_files.h"
#include "store/utc_time.h"

namespace store {
namespace {

constexpr std::string_view murlery_folder = "murlery";
constexpr std::string_view inbox_folder = "inbox";
constexpr std::string_view archive_folder = "archive";
constexpr std::string_view info_file = "info.json";
constexpr std::string_view ready_file = "ready";
constexpr std::string_view lock_file = ".lock";
constexpr std::string_view listener_lock_file = "listener.lock";
constexpr std::string_view lock_liveness = "lock";

// Whether `info` names this process: its id, and its start time when the
// descriptor records one (an earlier process with this id is another).
bool describes_this_process(const listener_info& info) {
    const auto self = platform::current_process_id();
    return info.pid == self &&
           (!info.process_start || *info.process_start == platform::process_start_time(self));
}

// `text` cut to at most `most` bytes, not inside a UTF-8 sequence.
std::string capped(const std::string& text, std::size_t most) {
    if (text.size() <= most) {
        return text;
    }
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// `path` without the separators it ends in: "/a/b//" is "/a/b".
std::filesystem::path without_trailing_separators(std::filesystem::path path) {
    while (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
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

listener_info listener_info_for(const std::string& id, std::string session_id) {
    return listener_info{
        .murl_id = id,
        .started = utc_now(),
        .mode = "listen",
        .pid = platform::current_process_id(),
        .session_id = std::move(session_id),
        .state = "listener",
        .process_start = platform::process_start_time(platform::current_process_id()),
        .liveness = judged_by::lock,
    };
}

bool is_described_process_running(const listener_info& info) noexcept {
    return platform::is_process_running(info.pid, info.process_start);
}

std::string to_info_json(const listener_info& info) {
    const auto member = [](const std::string& text) { return capped(text, max_info_member_bytes); };
    nlohmann::ordered_json doc = {
        {"murl_id", member(info.murl_id)},
        {"started", member(info.started)},
        {"mode", member(info.mode)},
        {"pid", info.pid},
        {"session_id", capped(info.session_id, max_session_id_bytes)},
        {"state", member(info.state)},
    };
    if (info.process_start) {
        doc["process_start"] = *info.process_start;
    }
    if (info.liveness == judged_by::lock) {
        doc["liveness"] = std::string(lock_liveness);
    }
    // Invalid UTF-8 is replaced rather than thrown on: the descriptor must be
    // written whatever the session id holds.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<listener_info> parse_info_json(std::string_view text) noexcept {
    try {
        const auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (!doc.is_object()) {
            return std::nullopt;
        }
        const auto text_member = [&](const char* key) -> std::optional<std::string> {
            const auto found = doc.find(key);
            if (found == doc.end() || !found->is_string()) {
                return std::nullopt;
            }
            return found->get<std::string>();
        };
        const auto pid = doc.find("pid");
        if (pid == doc.end() || !pid->is_number_unsigned() ||
            pid->get<std::uint64_t>() > std::numeric_limits<platform::process_id>::max()) {
            return std::nullopt;
        }
        auto murl_id = text_member("murl_id");
        auto started = text_member("started");
        auto mode = text_member("mode");
        auto session_id = text_member("session_id");
        auto state = text_member("state");
        if (!murl_id || !started || !mode || !session_id || !state) {
            return std::nullopt;
        }
        std::optional<std::uint64_t> process_start;
        if (const auto found = doc.find("process_start"); found != doc.end()) {
            if (!found->is_number_unsigned()) {
                return std::nullopt;
            }
            process_start = found->get<std::uint64_t>();
        }
        judged_by liveness = judged_by::pid;
        if (const auto found = doc.find("liveness"); found != doc.end()) {
            if (!found->is_string()) {
                return std::nullopt;
            }
            if (found->get<std::string>() == lock_liveness) {
                liveness = judged_by::lock;
            }
        }
        return listener_info{
            .murl_id = std::move(*murl_id),
            .started = std::move(*started),
            .mode = std::move(*mode),
            .pid = pid->get<platform::process_id>(),
            .session_id = std::move(*session_id),
            .state = std::move(*state),
            .process_start = process_start,
            .liveness = liveness,
        };
    } catch (...) {
        return std::nullopt;
    }
}

inbox registration::make_inbox() const {
    return inbox(make_folder(folder_, inbox_folder));
}

std::optional<inbox> registration::open_inbox() const {
    auto folder = open_folder(folder_, inbox_folder);
    if (!folder) {
        return std::nullopt;
    }
    return inbox(std::move(*folder));
}

platform::directory registration::make_archive() const {
    return make_folder(folder_, archive_folder);
}

std::optional<listener_info> registration::descriptor() const {
    const auto text = read_small_file(folder_, info_file, max_info_bytes);
    return text ? parse_info_json(*text) : std::nullopt;
}

std::optional<listener_info> registration::usable_descriptor() const {
    try {
        return descriptor();
    } catch (const error&) {
        return std::nullopt;
    }
}

bool registration::holds(const platform::file_lock& listener_lock) const noexcept {
    try {
        const auto held = listener_lock.identity();
        if (!held || folder_.identity_of(listener_lock_file) != held) {
            return false;
        }
        if (murlery_) {
            const auto folder = folder_.identity();
            if (!folder || murlery_->identity_of(id_) != folder) {
                return false;
            }
            const auto murlery = murlery_->identity();
            if (root_ && (!murlery || root_->identity_of(murlery_folder) != murlery)) {
                return false;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<platform::folder_watch> registration::watch(const inbox& box) const noexcept {
    auto watching = box.watch();
    if (watching) {
        // Without it, a removed inbox that the watch holds says nothing until
        // the next safety look.
        (void)watching->watch_removals_in(folder_);
    }
    return watching;
}

bool registration::holds(const inbox& box) const noexcept {
    try {
        const auto held = box.identity();
        return held && folder_.identity_of(inbox_folder) == held;
    } catch (...) {
        return false;
    }
}

bool registration::is_alive(const listener_info& info) const noexcept {
    if (info.liveness == judged_by::pid) {
        return is_described_process_running(info);
    }
    try {
        std::error_code unknown;
        return folder_.is_locked(listener_lock_file, unknown);
    } catch (...) {
        return false;
    }
}

std::optional<platform::process_id> registration::running_listener() const {
    std::error_code unknown;
    if (folder_.kind_of(ready_file, unknown) != platform::entry_kind::regular) {
        return std::nullopt;
    }
    const auto info = usable_descriptor();
    if (!info || describes_this_process(*info) || !is_alive(*info)) {
        return std::nullopt;
    }
    return info->pid;
}

platform::file_lock registration::lock() const {
    std::error_code failed;
    auto held = folder_.lock(lock_file, lock_wait, failed);
    if (!held) {
        throw entry_error("locking", folder_, lock_file, failed);
    }
    return std::move(*held);
}

std::optional<replaced_entry> registration::clear_the_way(std::string_view name,
                                                          replace_by how) const {
    std::error_code failed;
    const auto kind = folder_.kind_of(name, failed);
    if (failed) {
        throw error("looking at", folder_.path_of(name), failed);
    }
    if (kind == platform::entry_kind::missing || kind == platform::entry_kind::regular) {
        return std::nullopt;
    }
    replaced_entry replaced{.entry = folder_.path_of(name), .kind = kind, .moved_to = {}};
    if (kind != platform::entry_kind::directory) {
        if (how == replace_by::rename) {
            return replaced;  // the rename replaces a link or a FIFO itself
        }
        // The link itself goes, never what it names.
        if (failed = folder_.remove_file(name);
            failed && failed != std::errc::no_such_file_or_directory) {
            throw error("removing", folder_.path_of(name), failed);
        }
        return replaced;
    }
    if (!folder_.remove_empty_folder(name)) {
        return replaced;
    }
    // A folder with something in it is kept, out of the way, under a hidden
    // name that no sweep takes for a temporary file.
    const auto stamp = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const std::string aside = "." + std::string(name) + "." +
                              std::to_string(platform::current_process_id()) + "-" +
                              std::to_string(stamp) + ".aside";
    failed = folder_.rename(name, aside, platform::flush::no);
    if (failed) {
        throw error("moving aside", folder_.path_of(name), failed);
    }
    replaced.moved_to = folder_.path_of(aside);
    return replaced;
}

registration::claim_result registration::claim(const listener_info& info,
                                               bool bypass_duplicate_check) const {
    const auto held = lock();
    remove_stale_temporary_files(folder_);
    if (const auto box = open_inbox()) {
        box->remove_stale_temporary_files();
    }
    claim_result result;
    if (!bypass_duplicate_check) {
        if (auto running = running_listener()) {
            result.running_listener = running;
            return result;
        }
    }
    // Taken before anything is written, so that a registration that names
    // this listener is never without its lock. With the registration's lock
    // held no other claim can take it meanwhile: whoever holds it now is a
    // look (an instant), or a listener that a bypass or a descriptor judged
    // by pid did not show.
    // The lock file is opened where it stands, never renamed over, so a link
    // or a FIFO in its place is taken away here.
    if (auto replaced = clear_the_way(listener_lock_file, replace_by::removal)) {
        result.replaced.push_back(std::move(*replaced));
    }
    std::error_code failed;
    auto listener_lock = folder_.lock(listener_lock_file, listener_lock_wait, failed);
    if (!listener_lock) {
        if (failed == platform::file_refusal::held_without_sharing) {
            throw error("locking", folder_.path_of(listener_lock_file),
                        refusal::lock_held_by_another_program);
        }
        if (failed != std::errc::resource_unavailable_try_again) {
            throw entry_error("locking", folder_, listener_lock_file, failed);
        }
        const auto holder = usable_descriptor();
        result.running_listener = holder ? holder->pid : 0;
        return result;
    }
    for (const std::string_view name : {info_file, ready_file}) {
        if (auto replaced = clear_the_way(name, replace_by::rename)) {
            result.replaced.push_back(std::move(*replaced));
        }
    }
    write_atomically(folder_, info_file, to_info_json(info));
    write_atomically(folder_, ready_file, "");
    result.listener_lock = std::move(listener_lock);
    return result;
}

void registration::release() const {
    std::error_code failed;
    const auto held = folder_.lock(lock_file, lock_wait, failed);
    if (!held) {
        // A registration removed while its listener ran (the listener then
        // ends for it) has nothing left to release.
        if (failed == std::errc::no_such_file_or_directory) {
            return;
        }
        throw entry_error("locking", folder_, lock_file, failed);
    }
    auto info = usable_descriptor();
    if (!info || !describes_this_process(*info)) {
        return;
    }
    // A listener lets go of its lock before it releases: one held now is
    // another's, which names this process by its pid and start time only by
    // chance (from another pid namespace).
    std::error_code unknown;
    if (info->liveness == judged_by::lock &&
        (folder_.is_locked(listener_lock_file, unknown) || unknown)) {
        return;
    }
    failed = folder_.remove_file(ready_file);
    if (failed && failed != std::errc::no_such_file_or_directory) {
        throw error("removing", folder_.path_of(ready_file), failed);
    }
    info->state = "stopped";
    write_atomically(folder_, info_file, to_info_json(*info));
}

std::optional<data_root> data_root::open(const std::filesystem::path& path, create how) {
    std::error_code failed;
    auto root = platform::directory::open(path, failed);
    if (failed) {
        throw error("opening", path, failed);
    }
    if (root) {
        require_private(*root, platform::tighten::no);
        return data_root(std::move(*root));
    }
    if (how == create::no) {
        return std::nullopt;
    }
    const auto named = without_trailing_separators(path);
    const auto above = folder_above(path);
    auto parent = platform::directory::open(above, failed);
    if (!parent) {
        throw error("opening", above,
                    failed ? failed : std::make_error_code(std::errc::no_such_file_or_directory));
    }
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
    const auto murlery = open_folder(*root_, murlery_folder);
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
        std::make_shared<const platform::directory>(make_folder(*root_, murlery_folder));
    if (auto existing = open_exact_folder(*murlery, id)) {
        return registration(id, std::move(*existing), root_, murlery);
    }
    // Looking for a twin and making the folder are one step for every murl
    // that takes the lock: two murls making `Bob` and `bob` at once cannot
    // both see no twin. An existing folder needs no lock, so a send to an
    // agent that has one never waits for it.
    std::error_code failed;
    const auto held = murlery->lock(lock_file, lock_wait, failed);
    if (!held) {
        throw entry_error("locking", *murlery, lock_file, failed);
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
    auto murlery = open_folder(*root_, murlery_folder);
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
    auto murlery = open_folder(*root_, murlery_folder);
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
