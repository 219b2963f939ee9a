// murl's output for programs (--json): one JSON object per line, each with a
// "type" member that says what it is, so that a program reads every line with
// any JSON parser, and no text a message holds can pose as a line of its own.
//
//   murl::write_json_line(std::cout, {{"type", "agent_in_use"}, {"id", id}});
//
//   const murl::message_source source(file);      // a message, open for reading
//   const auto written = murl::write_json_message(std::cout, id, name, source);
//   if (written.nul_filled() > 0) { say why on standard error }
//
// Every object but a message's is made and written by nlohmann/json. A
// message is streamed: it may be 64 MiB, and murl never holds one whole. Its
// members are
//   {"type":"message","id":<the inbox's agent id>,"name":<name>,
//    "sent":<RFC 3339 UTC time>|null,"sent_ns":<nanoseconds since 1970>|null,
//    "bytes":<n>,"text":<the bytes as a JSON string>|null,
//    "base64":<the bytes in base64 (RFC 4648, padded)>|null,"nul_filled":<k>}
// with the bytes in "text" when they are UTF-8 and in "base64" otherwise, the
// other one null, and k the number of the n bytes that are NUL bytes put in
// for bytes that could not be read as judged (below), 0 for a message read
// whole. "sent" and "sent_ns" are the time in the name murl gives a message
// (add_sent_time). Exactly n bytes are written, in either form: the size the
// message had when it was opened.
//
// Whether the bytes are UTF-8 must be known before the first of them is
// written, and they are not held; so the message is read twice from the same
// open file, through one buffer of a fixed size: once to judge it, once to
// write it. The file may change between the two (murl treats every file as
// hostile): what is written is still one object that parses, holds n bytes,
// and holds the file's bytes wherever they still read as judged. A byte that
// cannot be read (the file came up short, or a read failed) is written as NUL,
// and so is each byte of the text pass that no longer forms UTF-8; both are
// counted in "nul_filled".
//
// In a "text", control characters (U+0000 to U+001F, U+007F to U+009F) and
// the line and paragraph separators (U+2028, U+2029) are written as \uXXXX
// escapes, '"' and '\' as \" and \\; everything else as its UTF-8 bytes. So a
// line holds no control character and no line break, whatever the message
// holds. The other objects are written with every non-ASCII character
// escaped. Nothing here throws but what the stream throws, or std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "murl/message_source.h"

namespace murl {

// Writes `object` as one line of JSON: no blanks, every non-ASCII character
// and control character escaped, text that is not UTF-8 replaced (U+FFFD),
// then a line break.
void write_json_line(std::ostream& out, const nlohmann::ordered_json& object);

// Appends to `object` the time the message name `name` holds
// (store::sent_time_of) as two members: "sent", in RFC 3339, UTC, to the
// nanosecond, and "sent_ns", the same time as a whole number of nanoseconds
// since 1970-01-01T00:00:00Z; both null for a name that holds no time.
void add_sent_time(nlohmann::ordered_json& object, std::string_view name);

// The size of the buffer each pass reads through.
inline constexpr std::size_t json_chunk_bytes = 64 * 1024;

// What write_json_message wrote, beyond the bytes themselves.
struct json_message_written {
    // Bytes written as NUL because they could not be read: the file came up
    // short, a read failed, or going back to its start failed.
    std::uint64_t unread = 0;
    // Bytes written as NUL in a "text" because they no longer formed UTF-8:
    // the file changed between the two passes.
    std::uint64_t replaced = 0;
    std::error_code error;  // the first failed read or rewind, if any

    std::uint64_t nul_filled() const { return unread + replaced; }
};

// Writes the message `name` (a valid message name, store::is_valid_message_name)
// of the inbox of the agent `id`, with the bytes of `source` as one line (see the top of this
// header), in "base64" when they were judged not UTF-8. Reads `source` from where it stands (a file
// just opened: its first byte) to judge it, then again after a rewind to write it, through a read
// buffer and a write buffer of json_chunk_bytes each: it holds no more than those, however large
// the message.
json_message_written write_json_message(std::ostream& out, std::string_view id,
                                        std::string_view name, const message_source& source);

}  // namespace murl
