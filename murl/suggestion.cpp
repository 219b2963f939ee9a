/*
 * Finds the known word nearest to a mistyped one. closest_option strips dashes and any value, then
 * leaves the choice to closest_word, which runs the edit_distance table only for words of similar
 * enough length. Indexes, not words, travel back, so the option is returned with its dashes.
 */
#include "murl/suggestion.h"

#include <algorithm>
#include <vector>

namespace murl {
namespace {

constexpr std::size_t max_edits = 2;

std::size_t length_difference(std::string_view a, std::string_view b) {
    return a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
}

std::string_view without_leading_dashes(std::string_view option) {
    // For "--" the search finds nothing, and the cap at size() gives an empty view where substr
    // would otherwise throw.
    return option.substr(std::min(option.find_first_not_of('-'), option.size()));
}

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Three rows of the table (the one before the previous for swaps), so
    // memory grows with the length of `b` alone.
    std::vector<std::size_t> before(b.size() + 1);
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + replace});
            // A swap builds on the row two back: for "lsit" and "list" at i = j = 3, before[1] is
            // 0, so the cell becomes 1 instead of 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        // After both swaps previous holds the row just filled and current the oldest one, free to
        // overwrite.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::optional<std::size_t> closest_word(std::string_view typed,
                                        const std::vector<std::string>& known) {
    std::optional<std::size_t> closest;
    // Starting one above the limit lets the strict comparisons below enforce it and keep the first
    // of equals.
    std::size_t fewest = max_edits + 1;
    for (std::size_t index = 0; index < known.size(); ++index) {
        // The distance is at least the difference in length; checking that
        // first keeps a long typed word from costing anything.
        if (length_difference(typed, known[index]) >= fewest) {
            continue;
        }
        const std::size_t edits = edit_distance(typed, known[index]);
        // Three typed bytes allow one edit, since 2 * 2 exceeds 3.
        if (edits < fewest && 2 * edits <= typed.size()) {
            closest = index;
            fewest = edits;
        }
    }
    return closest;
}

std::optional<std::string> closest_option(std::string_view typed,
                                          const std::vector<std::string>& options) {
    if (!typed.starts_with('-')) {
        return std::nullopt;
    }
    const std::string_view name = without_leading_dashes(typed.substr(0, typed.find('=')));
    std::vector<std::string> names;
    names.reserve(options.size());
    for (const std::string& option : options) {
        names.emplace_back(without_leading_dashes(option));
    }
    // names and options share their order, so the index fits both.
    const auto index = closest_word(name, names);
    if (!index) {
        return std::nullopt;
    }
    return options[*index];
}

}  // namespace murl
