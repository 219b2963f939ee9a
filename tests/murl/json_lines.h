// murl's --json output read back as a program reads it: each line on its own
// with nlohmann/json, a message's bytes from its "text" or its "base64".
//
//   const auto lines = json_lines(out.standard_output);
//   ASSERT_EQ(lines.size(), 2u);
//   EXPECT_EQ(message_bytes(lines[0]), "hi");
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace json_lines_reading {

// Each line of `output` (every line ends in '\n'; a last line without one is
// read too) parsed alone: a line that is not one JSON value is a discarded
// value (is_discarded()).
inline std::vector<nlohmann::json> json_lines(std::string_view output) {
    std::vector<nlohmann::json> lines;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        lines.push_back(nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false));
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    }
    return lines;
}

// `text` decoded from base64 (RFC 4648: the standard alphabet, padded to a
// multiple of 4 characters); none when it is not that.
inline std::optional<std::string> base64_decoded(std::string_view text) {
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); at += 4) {
        // Padding only at the very end: "xx==" or "xxx=".
        std::size_t padding = 0;
        if (at + 4 == text.size() && text[at + 3] == '=') {
            padding = text[at + 2] == '=' ? 2 : 1;
        }
        unsigned bits = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            if (i >= 4 - padding) {
                bits <<= 6;
                continue;
            }
            const std::size_t value = alphabet.find(text[at + i]);
            if (value == std::string_view::npos) {
                return std::nullopt;
            }
            bits = bits << 6 | static_cast<unsigned>(value);
        }
        bytes.push_back(static_cast<char>(bits >> 16 & 0xFF));
        if (padding < 2) {
            bytes.push_back(static_cast<char>(bits >> 8 & 0xFF));
        }
        if (padding < 1) {
            bytes.push_back(static_cast<char>(bits & 0xFF));
        }
    }
    return bytes;
}

// The bytes a "message" object holds: its "text", or its "base64" decoded,
// the other one null; none when either is missing, both or neither are
// null, or the one used is not what it should be.
inline std::optional<std::string> message_bytes(const nlohmann::json& message) {
    if (!message.is_object()) {
        return std::nullopt;
    }
    const auto text = message.find("text");
    const auto base64 = message.find("base64");
    if (text == message.end() || base64 == message.end() || text->is_null() == base64->is_null()) {
        return std::nullopt;
    }
    if (!text->is_null()) {
        return text->is_string() ? std::optional(text->get<std::string>()) : std::nullopt;
    }
    return base64->is_string() ? base64_decoded(base64->get<std::string>()) : std::nullopt;
}

// Whether `bytes` are UTF-8, as nlohmann/json judges it: it refuses to write
// a string that is not.
inline bool is_utf8(const std::string& bytes) {
    try {
        (void)nlohmann::json(bytes).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

}  // namespace json_lines_reading
