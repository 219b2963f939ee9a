// ASCII characters in text of any code unit width (char for UTF-8, wchar_t
// for the UTF-16 of Windows), for the rules that only ever involve ASCII:
// separators, quotes, drive letters, and names that ignore letter case.
//
//   if (c == platform::ascii_unit<Char>('\\')) { ... }
//   platform::ascii_upper(c) == platform::ascii_upper(d)
//
// Pure and constexpr: no allocation, no system call, no locale. Units outside
// ASCII are never letters and are left as they are.
#pragma once

namespace platform {

// The ASCII character `c` as a code unit of type Char.
template <class Char>
constexpr Char ascii_unit(char c) noexcept {
    return static_cast<Char>(c);
}

// Whether `c` is one of the letters A-Z and a-z.
template <class Char>
constexpr bool is_ascii_letter(Char c) noexcept {
    return (c >= ascii_unit<Char>('a') && c <= ascii_unit<Char>('z')) ||
           (c >= ascii_unit<Char>('A') && c <= ascii_unit<Char>('Z'));
}

// `c` with a-z made upper case; any other unit unchanged.
template <class Char>
constexpr Char ascii_upper(Char c) noexcept {
    return (c >= ascii_unit<Char>('a') && c <= ascii_unit<Char>('z'))
               ? static_cast<Char>(c - ('a' - 'A'))
               : c;
}

}  // namespace platform
