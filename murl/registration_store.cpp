/*
 * Keeps each agent id's listener registration on disk as a JSON descriptor plus an empty ready
 * marker, and decides from the two whether a listener is running. A claim takes the id's lock,
 * looks for a live listener, then writes the descriptor and the marker; a release takes the same
 * lock and undoes the marker first. Descriptors pass through one writer and one strict parser, so
 * whatever the writer emits has to stay acceptable to the parser. Queries such as running_listener
 * take no lock and work from whatever the files hold at that moment.
 */
#include "murl/registration_store.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "murl/agent_id.h"
#include "murl/failure.h"
#include "murl/file_io.h"
#include "murl/utc_time.h"
#include "platform/current_process.h"
#include "platform/environment.h"
#include "platform/utf8_path.h"

namespace murl {
namespace {

constexpr const char* info_file = "info.json";
constexpr const char* ready_file = "ready";
constexpr const char* lock_file = ".lock";

// Whether `info` names this process: its id, and its start time when the
// descriptor records one (an earlier process with this id is another).
bool describes_this_process(const listener_info& info) {
    const auto self = platform::current_process_id();
    // With a recorded start of 900, a process that has the same pid but started at 1500 does not
    // match.
    return info.pid == self &&
           (!info.process_start || *info.process_start == platform::process_start_time(self));
}

}  // namespace

listener_info listener_info_for(const std::string& id) {
    return listener_info{
        .murl_id = id,
        .started = utc_now(),
        .mode = "listen",
        .pid = platform::current_process_id(),
        .session_id = platform::environment_value("MURL_SESSION_ID").value_or(""),
        .state = "listener",
        .process_start = platform::process_start_time(platform::current_process_id()),
    };
}

bool is_described_process_running(const listener_info& info) noexcept {
    return platform::is_process_running(info.pid, info.process_start);
}

std::string to_info_json(const listener_info& info) {
    nlohmann::ordered_json doc = {
        {"murl_id", info.murl_id}, {"started", info.started},       {"mode", info.mode},
        {"pid", info.pid},         {"session_id", info.session_id}, {"state", info.state},
    };
    // The member is left out rather than written as null, because parse_info_json rejects the
    // whole descriptor when process_start is present but not an unsigned number.
    if (info.process_start) {
        doc["process_start"] = *info.process_start;
    }
    // Invalid UTF-8 is replaced rather than thrown on: the descriptor must be
    // written whatever the session id holds.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<listener_info> parse_info_json(std::string_view text) noexcept {
    try {
        // With exceptions off, malformed text gives a discarded value, which fails the is_object
        // test below.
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
        // A pid of -1 or 12.0 is not stored as unsigned and is rejected here. The range is checked
        // on the 64-bit value, before the narrowing get below could change it into another
        // process's id.
        if (pid == doc.end() || !pid->is_number_unsigned() ||
            pid->get<std::uint64_t>() > std::numeric_limits<platform::process_id>::max()) {
            return std::nullopt;
        }
        auto murl_id = text_member("murl_id");
        auto started = text_member("started");
        auto mode = text_member("mode");
        auto session_id = text_member("session_id");
        auto state = text_member("state");
        // Only presence and type count: empty strings pass, and neither mode nor state is compared
        // with a known value.
        if (!murl_id || !started || !mode || !session_id || !state) {
            return std::nullopt;
        }
        std::optional<std::uint64_t> process_start;
        // Absent is fine, but a wrong type fails the descriptor; ignoring it would fall back to
        // matching by pid alone.
        if (const auto found = doc.find("process_start"); found != doc.end()) {
            if (!found->is_number_unsigned()) {
                return std::nullopt;
            }
            process_start = found->get<std::uint64_t>();
        }
        return listener_info{
            .murl_id = std::move(*murl_id),
            .started = std::move(*started),
            .mode = std::move(*mode),
            .pid = pid->get<platform::process_id>(),
            .session_id = std::move(*session_id),
            .state = std::move(*state),
            .process_start = process_start,
        };
    } catch (...) {
        // The function is noexcept, so an escaping exception, such as a failed allocation while
        // copying strings, would end the program.
        return std::nullopt;
    }
}

registration_store::registration_store(const std::filesystem::path& data_root)
    : murlery_(data_root / "murlery") {}

std::filesystem::path registration_store::registration_dir(const std::string& id) const {
    return murlery_ / platform::path_from_utf8(id);
}

std::vector<std::string> registration_store::agent_ids() const {
    return entry_names(murlery_, [](const auto& entry, const std::string& name) {
        std::error_code unreadable;
        // The error_code overload returns false on failure, so an entry that cannot be examined is
        // skipped instead of ending the listing.
        return is_valid_agent_id(name) && entry.is_directory(unreadable);
    });
}

std::optional<listener_info> registration_store::descriptor(const std::string& id) const {
    const auto text = read_store_file_if_present(registration_dir(id) / info_file, max_info_bytes);
    return text ? parse_info_json(*text) : std::nullopt;
}

std::optional<listener_info> registration_store::usable_descriptor(const std::string& id) const {
    try {
        return descriptor(id);
    } catch (const failure&) {
        return std::nullopt;
    }
}

std::optional<platform::process_id> registration_store::running_listener(
    const std::string& id) const {
    std::error_code error;
    // An error while looking for the marker also reads as no listener.
    if (!std::filesystem::exists(registration_dir(id) / ready_file, error)) {
        return std::nullopt;
    }
    const auto info = usable_descriptor(id);
    // Excluding this process lets it claim an id again that it already holds.
    if (!info || describes_this_process(*info) || !is_described_process_running(*info)) {
        return std::nullopt;
    }
    return info->pid;
}

platform::file_lock registration_store::lock(const std::string& id) const {
    const auto dir = registration_dir(id);
    // Creating the inbox also creates its parent, where the lock file goes; release therefore does
    // this too, even for an id without a registration.
    ensure_directories(dir / "inbox");
    std::error_code error;
    auto lock = platform::file_lock::acquire(dir / lock_file, error);
    if (!lock) {
        throw failure("locking " + platform::utf8_from_path(dir / lock_file), error);
    }
    return std::move(*lock);
}

registration_store::claim_result registration_store::claim(const std::string& id,
                                                           const listener_info& info,
                                                           bool bypass_duplicate_check) const {
    const auto held = lock(id);
    const auto dir = registration_dir(id);
    remove_stale_temporary_files(dir);
    remove_stale_temporary_files(dir / "inbox");
    if (!bypass_duplicate_check) {
        // The check and the writes below share one hold of the lock; otherwise two claimers could
        // both find no listener and both register.
        if (auto running = running_listener(id)) {
            return claim_result{.running_listener = running};
        }
    }
    // If writing the marker fails on a first claim, the descriptor alone does not count as a
    // listener.
    write_file_atomically(dir / info_file, to_info_json(info));
    write_file_atomically(dir / ready_file, "");
    return {};
}

void registration_store::release(const std::string& id) const {
    const auto held = lock(id);
    // Read only once the lock is held, so no other claim can replace the descriptor between this
    // check and the changes below.
    auto info = usable_descriptor(id);
    if (!info || !describes_this_process(*info)) {
        return;
    }
    const auto dir = registration_dir(id);
    // Removing the marker first means the registration has stopped counting even if rewriting the
    // descriptor then throws; running_listener never looks at state.
    remove_file(dir / ready_file);
    info->state = "stopped";
    write_file_atomically(dir / info_file, to_info_json(*info));
}

}  // namespace murl
