#include "platform/windows/console_text.h"

#include <windows.h>

namespace platform::windows {
namespace {

// The length of the sequence that `lead` starts, 0 for a byte that starts none
// (a continuation byte, or one that is never UTF-8).
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Where the character that the end of `text` cuts short starts; the size of
// `text` when it ends on a whole character (or on bytes no later piece can
// complete, which go as they are).
std::size_t incomplete_tail(std::string_view text) {
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) != 0x80) {
            const std::size_t length = sequence_length(byte);
            return length > back ? size - back : size;
        }
    }
    return size;
}

void append_utf16(std::string_view text, std::wstring& wide) {
    if (text.empty()) {
        return;
    }
    // Without MB_ERR_INVALID_CHARS every byte that is no UTF-8 is U+FFFD.
    const int size = static_cast<int>(text.size());
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (needed <= 0) {
        return;
    }
    const std::size_t start = wide.size();
    wide.resize(start + static_cast<std::size_t>(needed));
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data() + start, needed);
}

}  // namespace

void console_text::convert(std::string_view piece, std::wstring& wide) {
    if (!pending_.empty()) {
        // The character kept back is completed from the start of this piece.
        const std::size_t length = sequence_length(static_cast<unsigned char>(pending_[0]));
        std::size_t taken = 0;
        while (pending_.size() + taken < length && taken < piece.size() &&
               (static_cast<unsigned char>(piece[taken]) & 0xC0) == 0x80) {
            ++taken;
        }
        pending_.append(piece.substr(0, taken));
        piece.remove_prefix(taken);
        if (pending_.size() < length && piece.empty()) {
            return;
        }
        append_utf16(pending_, wide);
        pending_.clear();
    }
    // Only the last character can be cut short, so only it is copied.
    const std::size_t whole = incomplete_tail(piece);
    append_utf16(piece.substr(0, whole), wide);
    pending_.assign(piece.substr(whole));
}

}  // namespace platform::windows
