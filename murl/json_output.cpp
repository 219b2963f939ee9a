#include "murl/json_output.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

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

// Reads UTF-8 across the reads a message comes in: hands each well-formed
// character (1 to 4 bytes) to `character`, and each byte that belongs to none
// to `stray`, in the order they came. Well-formed as Unicode defines it (no
// overlong form, no surrogate, nothing past U+10FFFF): exactly what a JSON
// parser accepts in a string. Holds at most the 3 bytes of a character begun
// and not finished.
class utf8_reader {
public:
    template <class Character, class Stray>
    void take(std::string_view bytes, const Character& character, const Stray& stray) {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            if (need_ > 0) {
                if (byte >= low_ && byte <= high_) {
                    pending_[held_++] = byte;
                    low_ = 0x80;
                    high_ = 0xBF;
                    if (--need_ == 0) {
                        character(pending_.data(), held_);
                        held_ = 0;
                    }
                    continue;
                }
                // A character cut off: its bytes so far are stray, and this
                // byte starts afresh.
                drop(stray);
            }
            if (byte < 0x80) {
                character(&byte, 1);
            } else if (begin(byte)) {
                pending_[0] = byte;
                held_ = 1;
            } else {
                stray(byte);
            }
        }
    }

    // The end of the bytes: a character begun and not finished is stray.
    template <class Stray>
    void finish(const Stray& stray) {
        drop(stray);
    }

private:
    // Whether `lead` begins a character of 2 to 4 bytes; if so, sets what
    // must follow it.
    bool begin(unsigned char lead) {
        low_ = 0x80;
        high_ = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need_ = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need_ = 2;
            low_ = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
            high_ = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need_ = 3;
            low_ = lead == 0xF0 ? 0x90 : 0x80;   // no overlong form
            high_ = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
        } else {
            return false;
        }
        return true;
    }

    template <class Stray>
    void drop(const Stray& stray) {
        for (std::size_t i = 0; i < held_; ++i) {
            stray(pending_[i]);
        }
        held_ = 0;
        need_ = 0;
        low_ = 0x80;
        high_ = 0xBF;
    }

    std::array<unsigned char, 4> pending_{};
    std::size_t held_ = 0;  // bytes of pending_ in use
    std::size_t need_ = 0;  // continuation bytes still to come
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;  // the range of the next continuation byte
};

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
        switch (c) {
            case '"':
                line.append("\\\"");
                return;
            case '\\':
                line.append("\\\\");
                return;
            case '\b':
                line.append("\\b");
                return;
            case '\f':
                line.append("\\f");
                return;
            case '\n':
                line.append("\\n");
                return;
            case '\r':
                line.append("\\r");
                return;
            case '\t':
                line.append("\\t");
                return;
            default:
                break;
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

// Base64 (RFC 4648, with padding) across the reads a message comes in: holds
// the 0 to 2 bytes that do not fill a group of 3 yet.
class base64_writer {
public:
    void take(std::string_view bytes, line_writer& line) {
        for (const char c : bytes) {
            group_[held_++] = static_cast<unsigned char>(c);
            if (held_ == 3) {
                write_group(line, 3);
                held_ = 0;
            }
        }
    }
    void finish(line_writer& line) {
        if (held_ > 0) {
            std::fill(group_.begin() + static_cast<std::ptrdiff_t>(held_), group_.end(), 0);
            write_group(line, held_);
            held_ = 0;
        }
    }

private:
    void write_group(line_writer& line, std::size_t count) {
        constexpr std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const unsigned bits = static_cast<unsigned>(group_[0]) << 16 |
                              static_cast<unsigned>(group_[1]) << 8 | group_[2];
        const std::array<char, 4> out{alphabet[(bits >> 18) & 0x3F], alphabet[(bits >> 12) & 0x3F],
                                      count > 1 ? alphabet[(bits >> 6) & 0x3F] : '=',
                                      count > 2 ? alphabet[bits & 0x3F] : '='};
        line.append(std::string_view(out.data(), out.size()));
    }

    std::array<unsigned char, 3> group_{};
    std::size_t held_ = 0;
};

}  // namespace

void write_json_line(std::ostream& out, const nlohmann::ordered_json& object) {
    out << dump(object) << '\n';
}

json_message_written write_json_message(std::ostream& out, std::string_view name,
                                        byte_source& source) {
    json_message_written written;
    const std::uint64_t size = source.size();
    std::vector<char> buffer(json_chunk_bytes);
    // One pass: reads at most `size` bytes and hands each read to `take`,
    // until `take` says to stop or the reads end; returns how many it read.
    // Only the writing pass counts a failed read: one in the judging pass
    // only makes the judgement take NUL bytes for the rest, and the writing
    // pass reads again.
    const auto pass = [&](const auto& take, bool writing) {
        std::uint64_t total = 0;
        while (total < size) {
            std::error_code error;
            const std::size_t got = source.read(
                buffer.data(),
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - total)),
                error);
            if (got == 0) {
                if (writing && error && !written.error) {
                    written.error = error;
                }
                break;
            }
            total += got;
            if (!take(std::string_view(buffer.data(), got))) {
                break;
            }
        }
        return total;
    };

    // Judged on the bytes the file gives, and NUL bytes for any it comes up
    // short by: those are what the writing pass writes, if the file stays as
    // it is.
    bool utf8 = true;
    utf8_reader judge;
    const auto not_utf8 = [&](unsigned char) { utf8 = false; };
    pass(
        [&](std::string_view bytes) {
            judge.take(
                bytes, [](const unsigned char*, std::size_t) {}, not_utf8);
            return utf8;
        },
        /*writing=*/false);
    judge.finish(not_utf8);

    const auto sent = store::sent_time_of(name);
    const json head{{"type", "message"},
                    {"name", std::string(name)},
                    {"sent", sent ? json(store::utc_text(*sent)) : json(nullptr)},
                    {"bytes", size}};
    line_writer line(out);
    line.append("{");
    line.append(members_of(head));
    line.append(utf8 ? ",\"text\":\"" : ",\"base64\":\"");
    written.base64 = !utf8;

    std::error_code rewound;
    source.rewind(rewound);
    if (rewound) {
        written.error = rewound;
    }
    std::uint64_t read = 0;
    base64_writer encoder;
    if (!rewound && utf8) {
        utf8_reader reader;
        const auto character = [&](const unsigned char* bytes, std::size_t count) {
            append_character(line, bytes, count);
        };
        const auto stray = [&](unsigned char) {
            line.append(nul_escape);
            ++written.replaced;
        };
        read = pass(
            [&](std::string_view bytes) {
                reader.take(bytes, character, stray);
                return true;
            },
            /*writing=*/true);
        reader.finish(stray);
    } else if (!rewound) {
        read = pass(
            [&](std::string_view bytes) {
                encoder.take(bytes, line);
                return true;
            },
            /*writing=*/true);
    }
    // What could not be read is NUL, as in the text output: the line still
    // holds `size` bytes.
    written.unread = size - read;
    if (utf8) {
        for (std::uint64_t left = written.unread; left > 0; --left) {
            line.append(nul_escape);
        }
    } else {
        std::fill(buffer.begin(), buffer.end(), '\0');
        for (std::uint64_t left = written.unread; left > 0;) {
            const auto chunk = std::min<std::uint64_t>(buffer.size(), left);
            encoder.take(std::string_view(buffer.data(), static_cast<std::size_t>(chunk)), line);
            left -= chunk;
        }
        encoder.finish(line);
    }
    line.append("\"");
    if (written.nul_filled() > 0) {
        line.append(",");
        line.append(members_of(json{{"nul_filled", written.nul_filled()}}));
    }
    line.append("}\n");
    line.flush();
    return written;
}

}  // namespace murl
