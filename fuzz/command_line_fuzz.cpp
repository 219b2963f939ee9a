// Windows command lines, built from arbitrary argument vectors.
//
// Properties, for narrow and for UTF-16 text:
//  - the line windows_command_line builds splits back, by the documented
//    rules of the C runtime, into exactly the words it was built from;
//  - an argument that needs no quotes (not empty; no blank, tab, line break
//    or double quote) is written as it is.
#include <algorithm>

#include "argument_vector.h"
#include "platform/command_line.h"
#include "property.h"

namespace {

template <class Char>
bool needs_no_quotes(std::basic_string_view<Char> word) {
    constexpr std::string_view special = " \t\n\v\"";
    return !word.empty() && std::none_of(word.begin(), word.end(), [&](Char c) {
        return std::any_of(special.begin(), special.end(),
                           [&](char s) { return c == static_cast<Char>(s); });
    });
}

template <class Char>
std::string describe(const std::vector<std::basic_string<Char>>& words,
                     std::basic_string_view<Char> line) {
    std::string text = "words:";
    for (const auto& word : words) {
        text += " [" + fuzz::printable(word) + "]";
    }
    return text + "\n  line: " + fuzz::printable(line);
}

template <class Char>
void check(const std::vector<std::basic_string<Char>>& words) {
    const std::basic_string<Char> line = platform::windows_command_line(words);
    fuzz::require(fuzz::split_windows_command_line(std::basic_string_view<Char>(line)) == words,
                  "the command line splits back into its words",
                  [&] { return describe(words, std::basic_string_view<Char>(line)); });
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::basic_string_view<Char> word(words[i]);
        if (needs_no_quotes(word)) {
            fuzz::require(platform::quote_windows_argument(word) == word,
                          "an argument that needs no quotes is written as it is",
                          [&] { return fuzz::printable(word); });
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::input(data, size).rest();
    check(fuzz::argument_vector(bytes));
    check(fuzz::wide_argument_vector(bytes));
    return 0;
}
