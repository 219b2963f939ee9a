// A listener's descriptor (info.json), read from arbitrary bytes, and
// written from arbitrary values.
//
// Properties:
//  - parse_info_json never fails other than by giving no result, and gives
//    one exactly when a full lookup of the text's JSON finds the five text
//    members, a pid in range and, if there is one, a whole "process_start"
//    from 0 to 2^64-1 and a "liveness" that is a string; the descriptor then
//    holds what they hold (judged by its lock exactly for "liveness":"lock");
//  - a descriptor read back from what to_info_json writes is the same
//    descriptor, but for texts longer than their caps (max_session_id_bytes
//    for the session id, max_info_member_bytes for the others): each of those
//    is read back as its longest beginning that fits the cap and ends between
//    two characters; what it writes is one line;
//  - to_info_json writes any descriptor, whatever bytes its texts hold, as a
//    line that parse_info_json reads, of at most max_info_bytes.
#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "property.h"
#include "store/listener_info.h"

namespace {

using json = nlohmann::json;

std::optional<store::listener_info> info_by_lookup(std::string_view text) {
    if (!json::accept(text)) {
        return std::nullopt;
    }
    try {
        const json doc = json::parse(text);
        const json& pid = doc.at("pid");
        if (!pid.is_number_unsigned() ||
            pid.get<std::uint64_t>() > std::numeric_limits<platform::process_id>::max()) {
            return std::nullopt;
        }
        std::optional<std::uint64_t> process_start;
        if (doc.contains("process_start")) {
            const json& start = doc.at("process_start");
            if (!start.is_number_unsigned()) {
                return std::nullopt;
            }
            process_start = start.get<std::uint64_t>();
        }
        auto liveness = store::judged_by::pid;
        if (doc.contains("liveness")) {
            const json& judged = doc.at("liveness");
            if (!judged.is_string()) {
                return std::nullopt;
            }
            if (judged.get<std::string>() == "lock") {
                liveness = store::judged_by::lock;
            }
        }
        return store::listener_info{
            .murl_id = doc.at("murl_id").get<std::string>(),
            .started = doc.at("started").get<std::string>(),
            .mode = doc.at("mode").get<std::string>(),
            .pid = pid.get<platform::process_id>(),
            .session_id = doc.at("session_id").get<std::string>(),
            .state = doc.at("state").get<std::string>(),
            .process_start = process_start,
            .liveness = liveness,
        };
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

bool same(const store::listener_info& a, const store::listener_info& b) {
    return a.murl_id == b.murl_id && a.started == b.started && a.mode == b.mode && a.pid == b.pid &&
           a.session_id == b.session_id && a.state == b.state &&
           a.process_start == b.process_start && a.liveness == b.liveness;
}

// Whether `read` is what a descriptor keeps of the UTF-8 text `written` when
// it holds at most `cap` bytes of it: all of it when it fits; otherwise a
// beginning of it that fits, ends between two characters, and is shorter than
// the cap by less than one character (at most 4 bytes).
bool kept_of(const std::string& read, const std::string& written, std::size_t cap) {
    if (written.size() <= cap) {
        return read == written;
    }
    const auto is_continuation = [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    };
    return read.size() <= cap && read.size() + 4 > cap && written.starts_with(read) &&
           !is_continuation(written[read.size()]);
}

// Whether `read` is `written` with each text kept within its cap.
bool same_within_caps(const store::listener_info& read, const store::listener_info& written) {
    const std::size_t member = store::max_info_member_bytes;
    return kept_of(read.murl_id, written.murl_id, member) &&
           kept_of(read.started, written.started, member) &&
           kept_of(read.mode, written.mode, member) &&
           kept_of(read.session_id, written.session_id, store::max_session_id_bytes) &&
           kept_of(read.state, written.state, member) && read.pid == written.pid &&
           read.process_start == written.process_start && read.liveness == written.liveness;
}

bool is_utf8(const std::string& text) {
    try {
        json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

// Reads back what to_info_json writes for `info`.
std::optional<store::listener_info> written_and_read(const store::listener_info& info) {
    const std::string line = store::to_info_json(info);
    fuzz::require(line.find_first_of("\r\n") == std::string::npos,
                  "a descriptor is written as one line", [&] { return fuzz::printable(line); });
    fuzz::require(line.size() <= store::max_info_bytes,
                  "a descriptor is written within the size that is read",
                  [&] { return std::to_string(line.size()) + " bytes"; });
    return store::parse_info_json(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    const std::string_view text = in.rest();
    const auto info = store::parse_info_json(text);
    const auto expected = info_by_lookup(text);
    fuzz::require(info.has_value() == expected.has_value(),
                  "a descriptor is read exactly when a full lookup finds every member",
                  [&] { return fuzz::printable(text); });
    if (info) {
        fuzz::require(same(*info, *expected), "a descriptor holds what its members hold",
                      [&] { return fuzz::printable(text); });
        const auto again = written_and_read(*info);
        fuzz::require(again && same_within_caps(*again, *info),
                      "a descriptor read back from what is written is the same, within the caps",
                      [&] { return fuzz::printable(text); });
    }

    // The same bytes as the values of a descriptor: the pid, a start time
    // when the next byte is odd, judged by its lock when that byte's second
    // bit is set, then texts between NUL bytes.
    store::listener_info made;
    fuzz::input values(data, size);
    for (int i = 0; i < 4; ++i) {
        made.pid = made.pid << 8 | values.byte();
    }
    const auto flags = values.byte();
    if ((flags & 2) != 0) {
        made.liveness = store::judged_by::lock;
    }
    if (flags % 2 == 1) {
        std::uint64_t start = 0;
        for (int i = 0; i < 8; ++i) {
            start = start << 8 | values.byte();
        }
        made.process_start = start;
    }
    std::string_view rest = values.rest();
    for (std::string* member :
         {&made.murl_id, &made.started, &made.mode, &made.session_id, &made.state}) {
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        *member = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    const auto read = written_and_read(made);
    fuzz::require(read.has_value(), "every descriptor is written so that it can be read");
    if (is_utf8(made.murl_id) && is_utf8(made.started) && is_utf8(made.mode) &&
        is_utf8(made.session_id) && is_utf8(made.state)) {
        fuzz::require(same_within_caps(*read, made),
                      "a descriptor of UTF-8 texts reads back the same, within the caps");
    }
    return 0;
}
