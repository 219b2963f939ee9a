/*
 * Turns raw fuzz bytes into argument vectors, narrow or wide, and splits a Windows command line
 * back into words. Both builders start with one empty word, cut at zero bytes and strip the quotes
 * from the first word, since the splitter has no escape for a quote there. The splitter shares no
 * state with them: it reads the program by its own rule, then the other words in one left-to-right
 * scan.
 */
#include "argument_vector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fuzz {
namespace {

// The parser's separators: blanks and tabs only, not line breaks.
template <class Char>
bool separates_words(Char c) {
    return c == static_cast<Char>(' ') || c == static_cast<Char>('\t');
}

// Needs at least one word, as front() on an empty vector is undefined; both callers start with
// one.
template <class Char>
void drop_quotes_from_program(std::vector<std::basic_string<Char>>& words) {
    auto& program = words.front();
    program.erase(std::remove(program.begin(), program.end(), static_cast<Char>('"')),
                  program.end());
}

}  // namespace

std::vector<std::string> argument_vector(std::string_view bytes) {
    std::vector<std::string> words(1);
    for (const char c : bytes) {
        if (c == '\0') {
            words.emplace_back();
        } else {
            words.back().push_back(c);
        }
    }
    drop_quotes_from_program(words);
    return words;
}

std::vector<std::wstring> wide_argument_vector(std::string_view bytes) {
    std::vector<std::wstring> words(1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte == 0) {
            words.emplace_back();
            continue;
        }
        std::uint16_t code = byte;
        // Bytes ff 00 d8 give the unit 0xd800. Bytes missing at the end count as 0, and the index
        // may then pass the size, which the loop test allows.
        if (byte == 0xff) {
            const auto low = i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : 0;
            const auto high = i + 2 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 2]) : 0;
            code = static_cast<std::uint16_t>(low | (high << 8));
            i += 2;
        }
        // The bytes ff 00 00 add nothing and, unlike a plain zero byte, do not end the word.
        if (code != 0) {
            words.back().push_back(static_cast<wchar_t>(code));
        }
    }
    drop_quotes_from_program(words);
    return words;
}

template <class Char>
std::vector<std::basic_string<Char>> split_windows_command_line(std::basic_string_view<Char> line) {
    constexpr Char quote = static_cast<Char>('"');
    constexpr Char backslash = static_cast<Char>('\\');
    std::vector<std::basic_string<Char>> words(1);
    std::size_t i = 0;
    if (i < line.size() && line[i] == quote) {
        // Without a closing quote, find gives npos and the clamp makes the rest of the line the
        // program.
        const std::size_t closing = std::min(line.find(quote, 1), line.size());
        words[0] = line.substr(1, closing - 1);
        i = std::min(closing + 1, line.size());
    } else {
        while (i < line.size() && !separates_words(line[i])) {
            words[0].push_back(line[i++]);
        }
    }

    for (;;) {
        while (i < line.size() && separates_words(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            return words;
        }
        std::basic_string<Char> word;
        bool quoted = false;
        while (i < line.size() && (quoted || !separates_words(line[i]))) {
            if (line[i] == backslash) {
                std::size_t run = 0;
                while (i < line.size() && line[i] == backslash) {
                    ++run;
                    ++i;
                }
                // Three backslashes and a quote give one backslash and a literal quote. After an
                // even run the quote is left for the next pass, which treats it as grouping.
                if (i < line.size() && line[i] == quote) {
                    word.append(run / 2, backslash);
                    if (run % 2 == 1) {
                        word.push_back(quote);
                        ++i;
                    }
                } else {
                    word.append(run, backslash);
                }
            } else if (line[i] == quote) {
                if (quoted && i + 1 < line.size() && line[i + 1] == quote) {
                    word.push_back(quote);
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                word.push_back(line[i++]);
            }
        }
        // Pushed even when empty, so a bare pair of quotes yields an empty word.
        words.push_back(std::move(word));
    }
}

template std::vector<std::string> split_windows_command_line<char>(std::string_view);
template std::vector<std::wstring> split_windows_command_line<wchar_t>(std::wstring_view);

}  // namespace fuzz
