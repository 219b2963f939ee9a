// Agent ids: the names under which agents listen and receive messages.
#pragma once

#include <string_view>

namespace store {

// An agent id is 1 to 64 ASCII letters, digits, '.', '_' and '-', starting
// with a letter or a digit. It is used unchanged as a file name, on every
// platform, so that a store can move between them; nothing else is allowed:
// no separators, no "." or "..", no leading '-' that could pass for an option,
// no trailing '.' (Windows drops it), and no name that Windows keeps for a
// device (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, in any letter case,
// alone or before a '.', as in "nul.txt").
bool is_valid_agent_id(std::string_view id) noexcept;

// Whether `name` is a file name that means the same file on every platform:
// 1 to 255 ASCII letters, digits, '.', '_' and '-', starting with a letter or
// a digit, not ending in '.', and no Windows device name as above. Agent ids
// and message names are such names.
bool is_portable_file_name(std::string_view name) noexcept;

// Whether `a` and `b` are two names that differ only in the case of ASCII
// letters ("Bob" and "bob", not "bob" and "bob"). Windows gives such names
// one folder and Linux two, so a store would mean one agent on one and two
// on the other: a store holds a registration for one spelling of an id only
// (store::data_root::make_registration refuses the others), on every
// platform, and each spelling reaches only its own (open_registration).
bool are_letter_case_twins(std::string_view a, std::string_view b) noexcept;

}  // namespace store
