// Outside bytes as a terminal may show them (murl/terminal_text.h).
#include "murl/terminal_text.h"

namespace murl {
namespace {

void escape(unsigned char byte, std::string& shown) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    shown += "\\x";
    shown += hex_digits[byte >> 4];
    shown += hex_digits[byte & 0xF];
}

}  // namespace

void terminal_text::take(std::string_view bytes, std::string& shown) {
    const auto stray = [&](unsigned char byte) { escape(byte, shown); };
    // A control character is escaped byte by byte, as a stray byte is: the C0
    // controls and DEL, and U+0080 to U+009F (C2 80 to C2 9F), which a
    // terminal may take as the one-byte forms of ESC sequences.
    const auto character = [&](const unsigned char* bytes_of, std::size_t count) {
        const bool kept_line =
            keep_lines_ && count == 1 && (bytes_of[0] == '\n' || bytes_of[0] == '\t');
        const bool control = count == 1 ? bytes_of[0] < 0x20 || bytes_of[0] == 0x7F
                                        : count == 2 && bytes_of[0] == 0xC2 && bytes_of[1] <= 0x9F;
        if (!control || kept_line) {
            shown.append(reinterpret_cast<const char*>(bytes_of), count);
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            escape(bytes_of[i], shown);
        }
    };
    decoder_.take(bytes, character, stray);
}

void terminal_text::finish(std::string& shown) {
    decoder_.finish([&](unsigned char byte) { escape(byte, shown); });
}

}  // namespace murl
