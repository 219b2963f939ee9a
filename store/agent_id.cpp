/*
 * Decides which names may serve as file names on every platform. is_valid_agent_id only adds a
 * shorter length limit to is_portable_file_name, which looks at the length and both ends, then at
 * each character, and last at the device names. Letter case is folded by ASCII arithmetic, so no
 * locale changes an answer.
 */
#include "store/agent_id.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"

namespace store {
namespace {

constexpr std::size_t max_agent_id_length = 64;
constexpr std::size_t max_file_name_length = 255;

bool is_ascii_alnum(char c) {
    return platform::is_ascii_letter(c) || (c >= '0' && c <= '9');
}

char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// `upper` must already be in capitals: only `text` is folded, so a small letter in `upper` never
// matches.
bool equals_ignoring_case(std::string_view text, std::string_view upper) {
    return std::equal(text.begin(), text.end(), upper.begin(), upper.end(),
                      [](char a, char b) { return ascii_upper(a) == b; });
}

// Windows opens the device, not a file, for these names, whatever follows
// the first '.'.
bool is_windows_device_name(std::string_view id) {
    // Without a '.', find gives npos and the stem is the whole id.
    const std::string_view stem = id.substr(0, id.find('.'));
    static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    if (std::any_of(plain.begin(), plain.end(),
                    [&](std::string_view name) { return equals_ignoring_case(stem, name); })) {
        return true;
    }
    // "com1.log" has the stem "com1" and is a device; "com10" has five characters and is not.
    return stem.size() == 4 &&
           (equals_ignoring_case(stem.substr(0, 3), "COM") ||
            equals_ignoring_case(stem.substr(0, 3), "LPT")) &&
           stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

bool is_portable_file_name(std::string_view name) noexcept {
    if (name.empty() || name.size() > max_file_name_length || !is_ascii_alnum(name.front()) ||
        name.back() == '.') {
        return false;
    }
    for (const char c : name) {
        if (!is_ascii_alnum(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return !is_windows_device_name(name);
}

bool are_letter_case_twins(std::string_view a, std::string_view b) noexcept {
    // The lengths are compared first because this std::equal reads as many characters of `b` as
    // `a` has.
    return a != b && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

bool is_valid_agent_id(std::string_view id) noexcept {
    return id.size() <= max_agent_id_length && is_portable_file_name(id);
}

}  // namespace store
