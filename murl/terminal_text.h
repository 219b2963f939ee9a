// Outside bytes made safe to show on a terminal, a piece at a time: each
// control character and each byte that is not part of well-formed UTF-8
// shown as `\xNN`, so that no text murl shows can steer the terminal
// (retitle it, clear it, move the cursor) or, without line breaks, forge a
// line of its own.
//
//   murl::terminal_text shown(murl::terminal_text::lines::kept);
//   std::string safe;
//   shown.take(piece, safe);   // as many pieces as come
//   shown.finish(safe);        // a character cut short at the end
//
// murl::printable (murl/failure.h) is the one-piece form, for diagnostics;
// text poll on a terminal shows messages through it. One per stream, not
// shared between threads; nothing here throws but std::bad_alloc.
#pragma once

#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace murl {

class terminal_text {
public:
    // Whether line breaks and tabs pass as they are (a message's text, read
    // as lines) or are escaped too (a diagnostic, one line whatever it holds).
    enum class lines { kept, escaped };

    explicit terminal_text(lines how) : keep_lines_(how == lines::kept) {}

    // Appends to `shown` the bytes of `bytes` as they can be shown: the
    // control characters (0x00 to 0x1F and 0x7F, and the UTF-8 forms of
    // U+0080 to U+009F, byte by byte) and the bytes that are not part of
    // well-formed UTF-8 as `\xNN` (two lower-case hex digits, so ESC reads
    // `\x1b`); everything else, backslashes included, as it is. A character
    // that the piece cuts short is held until the next piece.
    void take(std::string_view bytes, std::string& shown);
    // Appends what the last piece left cut short, escaped.
    void finish(std::string& shown);

private:
    bool keep_lines_;
    platform::utf8_decoder decoder_;
};

}  // namespace murl
