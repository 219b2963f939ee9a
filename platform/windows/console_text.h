// UTF-8 written in pieces, as UTF-16 for a console: WriteConsoleW shows
// text as written whatever the console's code page, where bytes written to a
// console are read in that code page (`héllo` shows as `h├⌐llo` in 437).
//
//   windows::console_text text;
//   std::wstring wide;
//   text.convert(piece, wide);   // for each piece, in order
//   ::WriteConsoleW(console, wide.data(), ...);
//
// Used only by the Windows layer (platform/standard_streams.h).
#pragma once

#include <string>
#include <string_view>

namespace platform::windows {

class console_text {
public:
    // Appends to `wide` the UTF-16 form of what `piece` completes: a character
    // whose bytes end in a later piece is kept back until they come (at most 3
    // bytes), so that no piece boundary breaks one. Bytes that are not UTF-8
    // (a message in another encoding) become U+FFFD each, as they cannot be
    // shown; so does a character cut short by a byte that cannot continue it.
    void convert(std::string_view piece, std::wstring& wide);

private:
    std::string pending_;
};

}  // namespace platform::windows
