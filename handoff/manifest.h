// The host's plugin manifest (`.claude/plugins/installed_plugins.json`) and
// the install directory it records for this CLI's plugin.
//
//   if (auto doc = handoff::parse_manifest(text)) {
//       if (auto dir = handoff::extract_install_path(*doc)) { ... }
//   }
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace handoff {

// The manifest key under which the host records this CLI's plugin.
inline constexpr std::string_view plugin_key = "trel@quarn";

// How deeply a manifest may nest arrays and objects: far deeper than any
// manifest the host writes (four levels), and shallow enough that no text of
// any shape makes reading it slow.
inline constexpr std::size_t max_manifest_depth = 64;

// Whether `text` nests arrays and objects deeper than `depth` levels, counting
// the brackets outside JSON strings. Looks at each byte once; never throws.
bool nests_deeper_than(std::string_view text, std::size_t depth) noexcept;

// Parses a whole manifest text as one JSON value. Whitespace (space, tab, line
// feed, carriage return) may surround the value; anything else after it, text
// that is not JSON, and text nested deeper than max_manifest_depth give no
// result. Never throws.
std::optional<nlohmann::json> parse_manifest(std::string_view text) noexcept;

// Follows `plugins`, then `trel@quarn`, then that array's first element, then
// its `installPath`, matching keys byte for byte. Returns the decoded string
// (escapes resolved, the empty string included) when every step exists and the
// last is a string; no result at the first step that is missing or of another
// kind. Later array elements and every other member are never read.
//
// The result refers into `doc` and is valid as long as `doc` is. Copies and
// allocates nothing, never throws. Thread-safe for a document nobody writes.
// NOLINTNEXTLINE(bugprone-exception-escape): only lookups that never throw
std::optional<std::string_view> extract_install_path(const nlohmann::json& doc) noexcept;

}  // namespace handoff
