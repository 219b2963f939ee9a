// The names of the entries that the store keeps below its data root, for the
// store's own sources: data_root.h describes the layout they make.
#pragma once

#include <string_view>

namespace store::entry_names {

inline constexpr std::string_view murlery = "murlery";
inline constexpr std::string_view inbox = "inbox";
inline constexpr std::string_view archive = "archive";
inline constexpr std::string_view info = "info.json";
inline constexpr std::string_view ready = "ready";
// The lock of a folder's changes: a registration's, and the murlery's.
inline constexpr std::string_view lock = ".lock";
inline constexpr std::string_view listener_lock = "listener.lock";

}  // namespace store::entry_names
