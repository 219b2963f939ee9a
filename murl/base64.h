// Base64 (RFC 4648, with padding) written as the bytes stream in, for the
// "base64" of a message that is not UTF-8 (murl/json_output.h).
//
//   murl::base64_encoder encoder;
//   encoder.take(piece, write);  // for each piece, in order
//   encoder.finish(write);       // the last group, padded with '='
//
// `write` takes each std::string_view of encoded text, 4 characters at a
// time. Holds the 0 to 2 bytes that do not fill a group of 3 yet; allocates
// nothing, throws nothing but what `write` throws. One encoder per stream.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace murl {

class base64_encoder {
public:
    template <class Write>
    void take(std::string_view bytes, const Write& write) {
        for (const char c : bytes) {
            group_[held_++] = static_cast<unsigned char>(c);
            if (held_ == 3) {
                write_group(write, 3);
                held_ = 0;
            }
        }
    }

    template <class Write>
    void finish(const Write& write) {
        if (held_ > 0) {
            std::fill(group_.begin() + static_cast<std::ptrdiff_t>(held_), group_.end(), 0);
            write_group(write, held_);
            held_ = 0;
        }
    }

private:
    template <class Write>
    void write_group(const Write& write, std::size_t count) {
        constexpr std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const unsigned bits = static_cast<unsigned>(group_[0]) << 16 |
                              static_cast<unsigned>(group_[1]) << 8 | group_[2];
        const std::array<char, 4> out{alphabet[(bits >> 18) & 0x3F], alphabet[(bits >> 12) & 0x3F],
                                      count > 1 ? alphabet[(bits >> 6) & 0x3F] : '=',
                                      count > 2 ? alphabet[bits & 0x3F] : '='};
        write(std::string_view(out.data(), out.size()));
    }

    std::array<unsigned char, 3> group_{};
    std::size_t held_ = 0;
};

}  // namespace murl
