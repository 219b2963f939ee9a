// The listener descriptor written and read: info.json's members, capped so
// that what murl writes always fits what murl reads.
#include "store/listener_info.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/process_liveness.h"
#include "platform/utf8.h"
#include "store/utc_time.h"

namespace store {
namespace {

constexpr std::string_view lock_liveness = "lock";

// `text` cut to at most `most` bytes, never inside a UTF-8 character: a
// character that the cut would split goes whole.
std::string capped(const std::string& text, std::size_t most) {
    // Text within the limit goes back byte for byte, invalid UTF-8 included; to_info_json replaces
    // such bytes when it dumps.
    if (text.size() <= most) {
        return text;
    }
    // Counts the bytes to keep: whole characters add their length, bytes the decoder hands over
    // singly add one. With a limit of 256, 255 ASCII bytes followed by a two-byte character give
    // 255, as the half character at the end is never counted.
    std::size_t end = 0;
    platform::utf8_decoder decoder;
    decoder.take(
        std::string_view(text).substr(0, most),
        [&](const unsigned char*, std::size_t count) { end += count; },
        [&](unsigned char) { ++end; });
    return text.substr(0, end);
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
    // ordered_json keeps the members in the order of insertion; plain nlohmann::json would sort
    // them by key.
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
        // With exceptions off, malformed text yields a discarded value, which is no object and so
        // fails the next check.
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
        // Negative and fractional numbers are not unsigned and are refused. The range is checked
        // in 64 bits before the narrowing get below, which would otherwise wrap a large number
        // into some other process's pid.
        if (pid == doc.end() || !pid->is_number_unsigned() ||
            pid->get<std::uint64_t>() > std::numeric_limits<platform::process_id>::max()) {
            return std::nullopt;
        }
        auto murl_id = text_member("murl_id");
        auto started = text_member("started");
        auto mode = text_member("mode");
        auto session_id = text_member("session_id");
        auto state = text_member("state");
        // Only a missing or non-string member refuses the descriptor; an empty string passes. The
        // dereferences below rely on this check.
        if (!murl_id || !started || !mode || !session_id || !state) {
            return std::nullopt;
        }
        std::optional<std::uint64_t> process_start;
        // Absent leaves the start time empty, but a member that is present must be valid: null or
        // -1 refuses the whole descriptor.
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
        // What can still throw, such as a failed allocation while copying strings, must end here,
        // since leaving a noexcept function would terminate the process.
        return std::nullopt;
    }
}

}  // namespace store
