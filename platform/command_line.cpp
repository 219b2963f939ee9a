/*
 * Builds a Windows command line from separate words. windows_command_line wraps the first word in
 * bare quotes and sends the rest through quote_windows_argument, which copies plain words and
 * escapes others in one pass. That pass holds back each run of backslashes until the next
 * character shows how many to write.
 */
#include "platform/command_line.h"

#include <cstddef>

#include "platform/ascii.h"

namespace platform {
namespace {

template <class Char>
bool is_blank(Char c) {
    return c == ascii_unit<Char>(' ') || c == ascii_unit<Char>('\t');
}

}  // namespace

template <class Char>
std::basic_string<Char> quote_windows_argument(std::basic_string_view<Char> argument) {
    constexpr Char quote = ascii_unit<Char>('"');
    constexpr Char backslash = ascii_unit<Char>('\\');
    // An empty argument needs its pair of quotes, or it would vanish between two blanks.
    bool plain = !argument.empty();
    for (Char c : argument) {
        if (is_blank(c) || c == ascii_unit<Char>('\n') || c == ascii_unit<Char>('\v') ||
            c == quote) {
            plain = false;
            break;
        }
    }
    if (plain) {
        return std::basic_string<Char>(argument);
    }

    std::basic_string<Char> quoted(1, quote);
    std::size_t backslashes = 0;
    for (Char c : argument) {
        if (c == backslash) {
            ++backslashes;
            continue;
        }
        // Backslashes only escape when a quote follows them.
        const std::size_t written = c == quote ? 2 * backslashes + 1 : backslashes;
        // One backslash before a quote becomes three: two stand for the backslash itself, the
        // third escapes the quote.
        quoted.append(written, backslash);
        quoted.push_back(c);
        backslashes = 0;
    }
    quoted.append(2 * backslashes, backslash);
    quoted.push_back(quote);
    return quoted;
}

template <class Char>
std::basic_string<Char> windows_command_line(const std::vector<std::basic_string<Char>>& words) {
    std::basic_string<Char> line;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Escaping here would corrupt a program path, whose backslashes are read literally.
        if (i == 0) {
            line.push_back(ascii_unit<Char>('"'));
            line.append(words[0]);
            line.push_back(ascii_unit<Char>('"'));
            continue;
        }
        line.push_back(ascii_unit<Char>(' '));
        line.append(quote_windows_argument(std::basic_string_view<Char>(words[i])));
    }
    return line;
}

template std::string quote_windows_argument<char>(std::string_view);
template std::wstring quote_windows_argument<wchar_t>(std::wstring_view);
template std::string windows_command_line<char>(const std::vector<std::string>&);
template std::wstring windows_command_line<wchar_t>(const std::vector<std::wstring>&);

}  // namespace platform
