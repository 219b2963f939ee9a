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

}  // namespace store
