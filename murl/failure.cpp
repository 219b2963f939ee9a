// Errors and notes on their way to standard error, and the one escape of
// outside text in them (murl/failure.h).
#include "murl/failure.h"

#include "platform/utf8.h"
#include "platform/utf8_path.h"

namespace murl {
namespace {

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

void note(std::string_view text, std::ostream& err) {
    err << printable(text) << '\n' << std::flush;
}

std::string printable(std::string_view text) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&](unsigned char byte) {
        shown += "\\x";
        shown += hex_digits[byte >> 4];
        shown += hex_digits[byte & 0xF];
    };
    // A control character is escaped byte by byte, as a stray byte is: the C0
    // controls and DEL, and U+0080 to U+009F (C2 80 to C2 9F).
    const auto character = [&](const unsigned char* bytes, std::size_t count) {
        const bool control = count == 1 ? bytes[0] < 0x20 || bytes[0] == 0x7F
                                        : count == 2 && bytes[0] == 0xC2 && bytes[1] <= 0x9F;
        if (!control) {
            shown.append(reinterpret_cast<const char*>(bytes), count);
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            escape(bytes[i]);
        }
    };
    platform::utf8_decoder decoder;
    decoder.take(text, character, escape);
    decoder.finish(escape);
    return shown;
}

}  // namespace murl
