// "Did you mean ...?" for a command line: the known command or option
// closest to a word that murl does not know, when the word is a likely typo
// of it.
//
//   if (auto index = murl::closest_word("lsit", {"list", "whoami", "send"})) ...
//   // *index == 0: "list"
//
// Close means at most 2 edits (murl::edit_distance) and at most one edit for
// every two bytes of the typed word: "lsit" is 1 edit from "list", "ak" 1
// from "ack", while "ls" (2 edits from "list") is too short to be judged and
// "bogus" is close to nothing. A tie goes to the word listed first.
//
// Pure functions of their arguments; their cost does not grow with the length
// of the typed word (a word far longer than every known one is close to
// none).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace murl {

// The number of edits that turn `a` into `b`: inserting, deleting or
// replacing one byte, or swapping two adjacent ones, each counts 1, and no
// part is edited twice (the optimal-string-alignment form of the
// Damerau-Levenshtein distance). Bytes, not characters: a replaced
// two-byte character counts 2.
std::size_t edit_distance(std::string_view a, std::string_view b);

// The index in `known` of the word closest to `typed` by the rule above, or
// nothing when none is close.
std::optional<std::size_t> closest_word(std::string_view typed,
                                        const std::vector<std::string>& known);

// The option of `options` (as a user types them: "-h", "--pulse-interval")
// closest to `typed`, an option that murl does not know. The names are
// compared without their leading dashes, and `typed` without a value after
// '=', so "-psyche" and "--pulse-intervl=5" find "--psyche" and
// "--pulse-interval". Nothing when `typed` is no option (does not start with
// '-') or none is close.
std::optional<std::string> closest_option(std::string_view typed,
                                          const std::vector<std::string>& options);

}  // namespace murl
