// A registration's folder: its descriptor and inbox, the claim that keeps it
// to one listener, and the looks that tell a listener whether it still holds
// the registration it claimed.
#include "store/registration.h"

#include <chrono>

#include "platform/current_process.h"
#include "platform/process_liveness.h"
#include "store/entry_names.h"
#include "store/store_files.h"

namespace store {
namespace {

// Whether `info` names this process: its id, and its start time when the
// descriptor records one (an earlier process with this id is another).
bool describes_this_process(const listener_info& info) {
    const auto self = platform::current_process_id();
    return info.pid == self &&
           (!info.process_start || *info.process_start == platform::process_start_time(self));
}

}  // namespace

inbox registration::make_inbox() const {
    return inbox(make_folder(folder_, entry_names::inbox));
}

std::optional<inbox> registration::open_inbox() const {
    auto folder = open_folder(folder_, entry_names::inbox);
    if (!folder) {
        return std::nullopt;
    }
    return inbox(std::move(*folder));
}

platform::directory registration::make_archive() const {
    return make_folder(folder_, entry_names::archive);
}

std::optional<listener_info> registration::descriptor() const {
    const auto text = read_small_file(folder_, entry_names::info, max_info_bytes);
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
        if (!held || folder_.identity_of(entry_names::listener_lock) != held) {
            return false;
        }
        if (murlery_) {
            const auto folder = folder_.identity();
            if (!folder || murlery_->identity_of(id_) != folder) {
                return false;
            }
            const auto murlery = murlery_->identity();
            if (root_ && (!murlery || root_->identity_of(entry_names::murlery) != murlery)) {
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
        return held && folder_.identity_of(entry_names::inbox) == held;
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
        return folder_.is_locked(entry_names::listener_lock, unknown);
    } catch (...) {
        return false;
    }
}

std::optional<platform::process_id> registration::running_listener() const {
    std::error_code unknown;
    if (folder_.kind_of(entry_names::ready, unknown) != platform::entry_kind::regular) {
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
    auto held = folder_.lock(entry_names::lock, lock_wait, failed);
    if (!held) {
        throw entry_error("locking", folder_, entry_names::lock, failed);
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
    if (auto replaced = clear_the_way(entry_names::listener_lock, replace_by::removal)) {
        result.replaced.push_back(std::move(*replaced));
    }
    std::error_code failed;
    auto listener_lock = folder_.lock(entry_names::listener_lock, listener_lock_wait, failed);
    if (!listener_lock) {
        if (failed == platform::file_refusal::held_without_sharing) {
            throw error("locking", folder_.path_of(entry_names::listener_lock),
                        refusal::lock_held_by_another_program);
        }
        if (failed != std::errc::resource_unavailable_try_again) {
            throw entry_error("locking", folder_, entry_names::listener_lock, failed);
        }
        const auto holder = usable_descriptor();
        result.running_listener = holder ? holder->pid : 0;
        return result;
    }
    for (const std::string_view name : {entry_names::info, entry_names::ready}) {
        if (auto replaced = clear_the_way(name, replace_by::rename)) {
            result.replaced.push_back(std::move(*replaced));
        }
    }
    write_atomically(folder_, entry_names::info, to_info_json(info));
    write_atomically(folder_, entry_names::ready, "");
    result.listener_lock = std::move(listener_lock);
    return result;
}

void registration::release() const {
    std::error_code failed;
    const auto held = folder_.lock(entry_names::lock, lock_wait, failed);
    if (!held) {
        // A registration removed while its listener ran (the listener then
        // ends for it) has nothing left to release.
        if (failed == std::errc::no_such_file_or_directory) {
            return;
        }
        throw entry_error("locking", folder_, entry_names::lock, failed);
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
        (folder_.is_locked(entry_names::listener_lock, unknown) || unknown)) {
        return;
    }
    failed = folder_.remove_file(entry_names::ready);
    if (failed && failed != std::errc::no_such_file_or_directory) {
        throw error("removing", folder_.path_of(entry_names::ready), failed);
    }
    info->state = "stopped";
    write_atomically(folder_, entry_names::info, to_info_json(*info));
}

}  // namespace store
