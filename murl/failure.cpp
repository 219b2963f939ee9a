#include "murl/failure.h"

#include "platform/utf8_path.h"

namespace murl {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` that
// encodes a character other than a control character, or 0 when there is
// none there.
std::size_t printable_sequence_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x20 || lead == 0x7F) {
        return 0;
    }
    if (lead < 0x80) {
        return 1;
    }
    // Per lead byte: the sequence length and the range of its second byte,
    // which rules out overlong forms, surrogates and values above U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    // U+0080 to U+009F: the C1 control characters.
    if (lead == 0xC2 && byte(1) <= 0x9F) {
        return 0;
    }
    return length;
}

// What the user can do about an entry of the store that murl refused for who
// owns it or may change it; empty for any other error.
std::string advice_for(const store::error& error) {
    if (!error.owner()) {
        return {};
    }
    const std::error_code code = error.code();
    const std::string trust =
        "murl uses no folder or lock file of its store that anyone but this user could have "
        "changed; ";
    if (code == platform::file_refusal::linked) {
        return trust +
               "remove this name (the file it shares stays), and murl makes a lock file "
               "of its own";
    }
    if (code == platform::file_refusal::not_owned) {
        return trust +
               "move it away, or make it this user's (chown) if what it holds can be "
               "trusted; a data root (TREL_HOME) is one user's alone";
    }
    return trust +
           "move it away, or take the others' write permission (chmod go-w) if what "
           "it holds can be trusted; a data root (TREL_HOME) is one user's alone";
}

}  // namespace

failure::failure(const store::error& error, const std::string& context)
    : failure((context.empty() ? "" : context + ": ") + error.action() + " " +
                  platform::utf8_from_path(error.entry()),
              error.owner() ? error.reason() + "; " + advice_for(error) : error.reason()) {}

int report(const failure& error, std::ostream& err) {
    err << "murl: " << printable(error.what()) << '\n' << std::flush;
    return error.code();
}

std::string printable(std::string_view text) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        if (const std::size_t length = printable_sequence_length(text)) {
            shown.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        const auto byte = static_cast<unsigned char>(text.front());
        shown += "\\x";
        shown += hex_digits[byte >> 4];
        shown += hex_digits[byte & 0xF];
        text.remove_prefix(1);
    }
    return shown;
}

}  // namespace murl
