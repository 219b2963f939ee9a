/*
 * Reports a violated property and ends the process, renders text for such reports, and hands out a
 * run's bytes through a cursor. Reads of one `input` share `position_`, so their order decides
 * which bytes each gets.
 */
#include "property.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace fuzz {
namespace {

template <class Char>
std::string printable_units(std::basic_string_view<Char> text) {
    std::string out;
    for (const Char c : text) {
        // Going through the unsigned type first keeps a negative char from sign-extending: byte
        // 0xe9 gives `\xe9`, not `\x{ffffffe9}`.
        const auto code = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c));
        if (code >= 0x20 && code < 0x7f && code != '\\') {
            out.push_back(static_cast<char>(code));
            continue;
        }
        // The longest escape, `\x{ffffffff}`, takes 13 chars with its NUL.
        char escape[16];
        (void)std::snprintf(escape, sizeof escape, code <= 0xff ? "\\x%02x" : "\\x{%x}",
                            static_cast<unsigned>(code));
        out += escape;
    }
    return out;
}

}  // namespace

void fail(std::string_view property, std::string_view detail) {
    (void)std::fprintf(stderr, "property violated: %.*s\n", static_cast<int>(property.size()),
                       property.data());
    if (!detail.empty()) {
        (void)std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    }
    (void)std::fflush(stderr);
    std::abort();
}

std::string printable(std::string_view text) {
    return printable_units(text);
}
std::string printable(std::wstring_view text) {
    return printable_units(text);
}

std::uint8_t input::byte() {
    return position_ < size_ ? data_[position_++] : std::uint8_t{0};
}

std::string_view input::bytes(std::size_t count) {
    // `position_` never exceeds `size_`, so the subtraction cannot wrap: with 3 of 10 bytes read,
    // a count of 20 takes 7.
    const std::size_t taken = std::min(count, size_ - position_);
    const std::string_view result(reinterpret_cast<const char*>(data_) + position_, taken);
    position_ += taken;
    return result;
}

std::string_view input::rest() {
    return bytes(size_ - position_);
}

}  // namespace fuzz
