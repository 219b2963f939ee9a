// A listener's descriptor (info.json), read from arbitrary bytes, and
// written from arbitrary values.
//
// Properties:
//  - parse_info_json never fails other than by giving no result, and gives
//    one exactly when a full lookup of the text's JSON finds the five text
//    members, a pid in range and, if there is one, a whole "process_start"
//    from 0 to 2^64-1; the descriptor then holds what they hold;
//  - a descriptor read back from what to_info_json writes is the same
//    descriptor, and what it writes is one line;
//  - to_info_json writes any descriptor, whatever bytes its texts hold, as a
//    line that parse_info_json reads.
#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "murl/registration_store.h"
#include "property.h"

namespace {

using json = nlohmann::json;

std::optional<murl::listener_info> info_by_lookup(std::string_view text) {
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
        return murl::listener_info{
            .murl_id = doc.at("murl_id").get<std::string>(),
            .started = doc.at("started").get<std::string>(),
            .mode = doc.at("mode").get<std::string>(),
            .pid = pid.get<platform::process_id>(),
            .session_id = doc.at("session_id").get<std::string>(),
            .state = doc.at("state").get<std::string>(),
            .process_start = process_start,
        };
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

bool same(const murl::listener_info& a, const murl::listener_info& b) {
    return a.murl_id == b.murl_id && a.started == b.started && a.mode == b.mode && a.pid == b.pid &&
           a.session_id == b.session_id && a.state == b.state && a.process_start == b.process_start;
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
std::optional<murl::listener_info> written_and_read(const murl::listener_info& info) {
    const std::string line = murl::to_info_json(info);
    fuzz::require(line.find_first_of("\r\n") == std::string::npos,
                  "a descriptor is written as one line", [&] { return fuzz::printable(line); });
    return murl::parse_info_json(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    const std::string_view text = in.rest();
    const auto info = murl::parse_info_json(text);
    const auto expected = info_by_lookup(text);
    fuzz::require(info.has_value() == expected.has_value(),
                  "a descriptor is read exactly when a full lookup finds every member",
                  [&] { return fuzz::printable(text); });
    if (info) {
        fuzz::require(same(*info, *expected), "a descriptor holds what its members hold",
                      [&] { return fuzz::printable(text); });
        const auto again = written_and_read(*info);
        fuzz::require(again && same(*again, *info),
                      "a descriptor read back from what is written is the same",
                      [&] { return fuzz::printable(text); });
    }

    // The same bytes as the values of a descriptor: the pid, a start time
    // when the next byte is odd, then texts between NUL bytes.
    murl::listener_info made;
    fuzz::input values(data, size);
    for (int i = 0; i < 4; ++i) {
        made.pid = made.pid << 8 | values.byte();
    }
    if (values.byte() % 2 == 1) {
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
        fuzz::require(same(*read, made), "a descriptor of UTF-8 texts reads back the same");
    }
    return 0;
}
