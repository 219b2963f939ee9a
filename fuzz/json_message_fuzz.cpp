// A message as poll --json writes it (murl::write_json_message), from
// arbitrary bytes read in arbitrary pieces, and from a file that changes
// between the writer's two passes.
//
// The input: a byte of flags (bit 0: the file changes), two bytes that give
// the sizes of the reads (1 to 64 bytes, in turn), a byte that says where
// the first pass's bytes end when the file changes, then the bytes.
//
// Properties:
//  - whatever the bytes, the writer writes one line, with no control
//    character in it, that nlohmann/json parses as one object of type
//    "message" whose "bytes" is the message's size;
//  - a file that stays as it is comes back exactly: its bytes are the line's
//    "text" when nlohmann/json takes them for UTF-8, and its "base64" decoded
//    otherwise, and no byte is NUL-filled;
//  - a file that changes (or comes up short) still comes back as `size`
//    bytes, each the file's byte at that place on the second pass or a NUL
//    put in for it, and the line's "nul_filled" is the count the writer
//    returns (no member when it is 0); in base64 every byte the second pass
//    read is kept.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "murl/json_output.h"
#include "property.h"

namespace {

using json = nlohmann::json;

// The first pass reads `first`, every later one `second`, in reads of the
// sizes given in turn; the file said it held `size` bytes.
class changing_source final {
public:
    changing_source(std::uint64_t size, std::string_view first, std::string_view second,
                    std::vector<std::size_t> reads)
        : size_(size), first_(first), second_(second), reads_(std::move(reads)) {}

    std::uint64_t size() const { return size_; }
    std::size_t read(char* buffer, std::size_t capacity, std::error_code&) {
        const std::string_view bytes = rewound_ ? second_ : first_;
        const std::size_t count =
            std::min({capacity, bytes.size() - at_, reads_[next_++ % reads_.size()]});
        std::copy_n(bytes.data() + at_, count, buffer);
        at_ += count;
        return count;
    }
    void rewind(std::error_code&) {
        rewound_ = true;
        at_ = 0;
    }

private:
    std::uint64_t size_;
    std::string_view first_;
    std::string_view second_;
    std::vector<std::size_t> reads_;
    std::size_t at_ = 0;
    std::size_t next_ = 0;
    bool rewound_ = false;
};

bool is_utf8(std::string_view bytes) {
    try {
        (void)json(std::string(bytes)).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

std::optional<std::string> base64_decoded(std::string_view text) {
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); at += 4) {
        std::size_t padding = 0;
        if (at + 4 == text.size() && text[at + 3] == '=') {
            padding = text[at + 2] == '=' ? 2 : 1;
        }
        unsigned bits = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t value = i >= 4 - padding ? 0 : alphabet.find(text[at + i]);
            if (value == std::string_view::npos) {
                return std::nullopt;
            }
            bits = bits << 6 | static_cast<unsigned>(value);
        }
        for (std::size_t i = 0; i < 3 - padding; ++i) {
            bytes.push_back(static_cast<char>(bits >> (16 - 8 * i) & 0xFF));
        }
    }
    return bytes;
}

// The message's bytes as the line holds them; none when it holds neither
// form, or both, or a form that is not what it should be, or lacks the
// member of the other form (null).
std::optional<std::string> bytes_of(const json& message) {
    const bool text = message.contains("text") && message["text"].is_string();
    const bool base64 = message.contains("base64") && message["base64"].is_string();
    // The one not used is there too, as null.
    if (text == base64 || !message.contains("text") || !message.contains("base64")) {
        return std::nullopt;
    }
    return text ? message["text"].get<std::string>()
                : base64_decoded(message["base64"].get<std::string>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    const bool changes = (in.byte() & 1) != 0;
    const std::vector<std::size_t> reads{1u + in.byte() % 64u, 1u + in.byte() % 64u};
    const std::size_t split = in.byte();
    const std::string_view bytes = in.rest();
    const std::string_view first = changes ? bytes.substr(0, std::min(split, bytes.size())) : bytes;
    const std::string_view second = changes ? bytes.substr(first.size()) : bytes;

    changing_source source(first.size(), first, second, reads);
    std::ostringstream out;
    const auto written =
        murl::write_json_message(out, "bob", "m.msg", murl::message_source(source));
    const std::string line = out.str();
    const auto detail = [&] { return fuzz::printable(line); };

    fuzz::require(line.ends_with('\n') && line.find('\n') == line.size() - 1,
                  "a message is written as one line", detail);
    fuzz::require(
        std::none_of(line.begin(), line.end() - 1,
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
        "the line holds no control character", detail);
    const json message = json::parse(line, nullptr, /*allow_exceptions=*/false);
    fuzz::require(message.is_object() && message.value("type", "") == "message" &&
                      message.value("bytes", std::uint64_t{0} - 1) == first.size(),
                  "the line parses as a message of the size the file had", detail);
    const auto read_back = bytes_of(message);
    fuzz::require(read_back.has_value() && read_back->size() == first.size(),
                  "the line holds exactly as many bytes as the file had", detail);
    fuzz::require(message.contains("nul_filled") &&
                      message.value("nul_filled", std::uint64_t{0} - 1) == written.nul_filled(),
                  "nul_filled says how many bytes were put in", detail);

    if (!changes) {
        fuzz::require(*read_back == bytes, "a file that stays as it is comes back exactly", detail);
        fuzz::require(message["text"].is_string() == is_utf8(bytes),
                      "UTF-8 is written as text, anything else as base64", detail);
        fuzz::require(written.nul_filled() == 0, "nothing is NUL-filled in a file that stays",
                      detail);
        return 0;
    }
    std::uint64_t put_in = 0;
    for (std::size_t i = 0; i < read_back->size(); ++i) {
        const char was = i < second.size() ? second[i] : '\0';
        const char got = (*read_back)[i];
        fuzz::require(got == was || got == '\0', "each byte is the file's, or a NUL put in for it",
                      detail);
        put_in += got != was ? 1 : 0;
    }
    fuzz::require(put_in <= written.nul_filled(), "every byte put in is counted", detail);
    if (message["base64"].is_string()) {
        fuzz::require(put_in == 0, "base64 keeps every byte the second pass read", detail);
    }
    return 0;
}
