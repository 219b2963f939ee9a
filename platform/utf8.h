// UTF-8 read as it streams in: the one decoder that judges, cuts and escapes
// text anywhere in the tree (a diagnostic made printable, a message written
// as JSON).
//
//   platform::utf8_decoder decoder;
//   decoder.take(bytes, [&](const unsigned char* character, std::size_t count) { ... },
//                [&](unsigned char stray) { ... });
//   decoder.finish([&](unsigned char stray) { ... });
//
// Well-formed as Unicode defines it (no overlong form, no surrogate, nothing
// past U+10FFFF): exactly what a JSON parser accepts in a string. Each
// well-formed character (1 to 4 bytes) goes to `character`, each byte that
// belongs to none to `stray`, in the order they came, whatever pieces the
// bytes come in. A byte that cuts a character short makes the bytes of that
// character stray and is then read afresh. Holds at most the 3 bytes of a
// character begun and not finished. No allocation, no system call, no locale;
// one decoder per stream, not shared between threads.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace platform {

class utf8_decoder {
public:
    // Reads `bytes`, continuing a character that the last piece began.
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

}  // namespace platform
