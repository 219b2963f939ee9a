// The JSON lines of murl's output (murl/json_output.h): objects as nlohmann/json
// writes them, and a message streamed in its own writer.
#include "murl/json_output.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "murl/base64.h"
#include "platform/utf8.h"
#include "store/inbox.h"
#include "store/utc_time.h"

namespace murl {
namespace {

using json = nlohmann::ordered_json;

// ASCII only: a terminal that shows the line meets no character it could
// take for a control, whatever a descriptor or a path holds.
std::string dump(const json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/true, json::error_handler_t::replace);
}

// The members of `object` as dump writes them, without the braces around
// them: the parts of a message's line that are not its streamed bytes.
std::string members_of(const json& object) {
    const std::string whole = dump(object);
    return whole.substr(1, whole.size() - 2);
}

// A line being written: what is appended goes out in pieces of about
// json_chunk_bytes, so that no more is held however long the line.
class line_writer {
public:
    explicit line_writer(std::ostream& out) : out_(out) { text_.reserve(json_chunk_bytes + 16); }

    void append(std::string_view text) {
        text_.append(text);
        if (text_.size() >= json_chunk_bytes) {
            flush();
        }
    }
    void append(char c) {
        text_.push_back(c);
        if (text_.size() >= json_chunk_bytes) {
            flush();
        }
    }
    void flush() {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }

private:
    std::ostream& out_;
    std::string text_;
};

constexpr std::string_view nul_escape = "\\u0000";

// `code` (below U+10000) as a \uXXXX escape, with lower-case digits as
// nlohmann/json writes them.
void append_escape(line_writer& line, unsigned code) {
    constexpr std::string_view digits = "0123456789abcdef";
    const std::array<char, 6> escape{'\\',
                                     'u',
                                     digits[(code >> 12) & 0xF],
                                     digits[(code >> 8) & 0xF],
                                     digits[(code >> 4) & 0xF],
                                     digits[code & 0xF]};
    line.append(std::string_view(escape.data(), escape.size()));
}

// One well-formed character of a "text", escaped where JSON requires it, and
// also where a terminal or a line reader could take it for a control or a
// line break (DEL, the C1 controls, U+2028 and U+2029).
void append_character(line_writer& line, const unsigned char* bytes, std::size_t count) {
    if (count == 1) {
        const unsigned char c = bytes[0];
        // The characters JSON gives a short escape of their own.
        constexpr std::array<std::pair<unsigned char, std::string_view>, 7> short_escapes{{
            {'"', "\\\""},
            {'\\', "\\\\"},
            {'\b', "\\b"},
            {'\f', "\\f"},
            {'\n', "\\n"},
            {'\r', "\\r"},
            {'\t', "\\t"},
        }};
        for (const auto& [character, escape] : short_escapes) {
            if (c == character) {
                line.append(escape);
                return;
            }
        }
        if (c < 0x20 || c == 0x7F) {
            append_escape(line, c);
        } else {
            line.append(static_cast<char>(c));
        }
        return;
    }
    if (count == 2 && bytes[0] == 0xC2 && bytes[1] <= 0x9F) {
        append_escape(line, bytes[1]);  // U+0080 to U+009F
        return;
    }
    if (count == 3 && bytes[0] == 0xE2 && bytes[1] == 0x80 &&
        (bytes[2] == 0xA8 || bytes[2] == 0xA9)) {
        append_escape(line, 0x2000u + (bytes[2] - 0x80u));  // U+2028, U+2029
        return;
    }
    line.append(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

// A file that gives nothing: what the writing pass reads when going back to
// the start of the message failed, so that all of it is NUL.
struct nothing_to_read {
    std::uint64_t bytes = 0;
    std::uint64_t size() const { return bytes; }
    std::size_t read(char*, std::size_t, std::error_code&) const { return 0; }
    void rewind(std::error_code&) const {}
};

}  // namespace

void write_json_line(std::ostream& out, const nlohmann::ordered_json& object) {
    out << dump(object) << '\n';
}

void add_sent_time(nlohmann::ordered_json& object, std::string_view name) {
    const auto sent = store::sent_time_of(name);
    object["sent"] = sent ? json(store::utc_text(*sent)) : json(nullptr);
    object["sent_ns"] = sent ? json(sent->time_since_epoch().count()) : json(nullptr);
}

json_message_written write_json_message(std::ostream& out, std::string_view id,
                                        std::string_view name, const message_source& source) {
    json_message_written written;
    std::vector<char> buffer(json_chunk_bytes);

    // Judged on the bytes the file gives, and NUL bytes for any it comes up
    // short by: those are what the writing pass writes, if the file stays as
    // it is. A failed read here only makes the judgement take NUL bytes for
    // the rest: the writing pass reads again, and counts it.
    bool utf8 = true;
    const auto not_utf8 = [&](unsigned char) { utf8 = false; };
    platform::utf8_decoder judge;
    copy_message(source, buffer, [&](std::string_view bytes) {
        judge.take(
            bytes, [](const unsigned char*, std::size_t) {}, not_utf8);
        return utf8;
    });
    judge.finish(not_utf8);

    json head{{"type", "message"}, {"id", std::string(id)}, {"name", std::string(name)}};
    add_sent_time(head, name);
    head["bytes"] = source.size();
    line_writer line(out);
    line.append("{");
    line.append(members_of(head));
    // Both members are always there, the one not used null, so that every
    // message has the same members.
    line.append(utf8 ? ",\"text\":\"" : ",\"text\":null,\"base64\":\"");

    std::error_code rewound;
    source.rewind(rewound);
    const nothing_to_read nothing{source.size()};
    const message_source written_from = rewound ? message_source(nothing) : source;
    const auto append = [&](std::string_view text) { line.append(text); };
    // What could not be read is NUL, as in the text output: the line still
    // holds `size` bytes.
    message_copied copied;
    if (utf8) {
        platform::utf8_decoder reader;
        const auto character = [&](const unsigned char* bytes, std::size_t count) {
            append_character(line, bytes, count);
        };
        const auto stray = [&](unsigned char) {
            line.append(nul_escape);
            ++written.replaced;
        };
        copied = copy_message(written_from, buffer, [&](std::string_view bytes) {
            reader.take(bytes, character, stray);
            return true;
        });
        reader.finish(stray);
    } else {
        base64_encoder encoder;
        copied = copy_message(written_from, buffer, [&](std::string_view bytes) {
            encoder.take(bytes, append);
            return true;
        });
        encoder.finish(append);
    }
    written.unread = source.size() - copied.read;
    written.error = rewound ? rewound : copied.error;
    line.append(utf8 ? "\",\"base64\":null," : "\",");
    line.append(members_of(json{{"nul_filled", written.nul_filled()}}));
    line.append("}\n");
    line.flush();
    return written;
}

}  // namespace murl
