#include "handoff/manifest.h"

namespace handoff {
namespace {

// The member `key` of `value`, or null when `value` is not an object or has no
// such member. The lookup is heterogeneous: no key string is built.
// NOLINTNEXTLINE(bugprone-exception-escape): find by a view compares, never throws
const nlohmann::json* member(const nlohmann::json& value, std::string_view key) noexcept {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

}  // namespace

bool nests_deeper_than(std::string_view text, std::size_t depth) noexcept {
    std::size_t level = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++level > depth) {
                return true;
            }
        } else if ((c == ']' || c == '}') && level > 0) {
            --level;
        }
    }
    return false;
}

std::optional<nlohmann::json> parse_manifest(std::string_view text) noexcept {
    // No valid JSON text holds a raw NUL byte, but the parser would take one
    // for the end of its input and accept whatever came before it.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // A document nested half a million levels deep costs the parser seconds
    // to build and to take apart again; no manifest nests past a few levels.
    if (nests_deeper_than(text, max_manifest_depth)) {
        return std::nullopt;
    }
    try {
        // The parser rejects trailing input other than the four JSON whitespace
        // characters, and does not accept comments.
        auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (doc.is_discarded()) {
            return std::nullopt;
        }
        return doc;
    } catch (...) {
        // Only memory exhaustion gets here.
        return std::nullopt;
    }
}

// NOLINTNEXTLINE(bugprone-exception-escape): only lookups that never throw
std::optional<std::string_view> extract_install_path(const nlohmann::json& doc) noexcept {
    const nlohmann::json* plugins = member(doc, "plugins");
    if (plugins == nullptr) {
        return std::nullopt;
    }
    const nlohmann::json* entries = member(*plugins, plugin_key);
    if (entries == nullptr || !entries->is_array() || entries->empty()) {
        return std::nullopt;
    }
    const nlohmann::json* install_path = member((*entries)[0], "installPath");
    if (install_path == nullptr || !install_path->is_string()) {
        return std::nullopt;
    }
    return std::string_view(*install_path->get_ptr<const nlohmann::json::string_t*>());
}

}  // namespace handoff
