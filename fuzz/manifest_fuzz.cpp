// The plugin manifest, read from arbitrary bytes.
//
// Properties:
//  - parse_manifest gives a document exactly when the bytes are one JSON text
//    without a NUL byte that nests arrays and objects at most
//    max_manifest_depth levels deep (as the JSON library's own parser counts
//    them), and then the document the JSON library builds from the whole
//    text;
//  - extract_install_path finds a path exactly when a plain lookup of the
//    whole document (plugins, the plugin key, the first entry, installPath)
//    ends at a string, and then the same text;
//  - that text is the document's own string, not a copy.
#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "handoff/manifest.h"
#include "property.h"

namespace {

using json = nlohmann::json;

// The install path by the library's own checked lookups, or null.
const std::string* install_path_by_lookup(const json& doc) {
    try {
        const json& path = doc.at("plugins")
                               .at(std::string(handoff::plugin_key))
                               .at(std::size_t{0})
                               .at("installPath");
        return path.is_string() ? &path.get_ref<const std::string&>() : nullptr;
    } catch (const json::exception&) {
        return nullptr;
    }
}

// How deeply the JSON text `text` nests arrays and objects, as the JSON
// library's parser reports it.
std::size_t nesting_depth(std::string_view text) {
    std::size_t deepest = 0;
    const json ignored = json::parse(text, [&](int depth, json::parse_event_t event, json&) {
        if (event == json::parse_event_t::object_start ||
            event == json::parse_event_t::array_start) {
            deepest = std::max(deepest, static_cast<std::size_t>(depth) + 1);
        }
        return true;
    });
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::input(data, size).rest();
    const auto doc = handoff::parse_manifest(text);

    const bool is_json = text.find('\0') == std::string_view::npos && json::accept(text) &&
                         nesting_depth(text) <= handoff::max_manifest_depth;
    fuzz::require(doc.has_value() == is_json,
                  "a manifest is read exactly when the text is one JSON value, nested within the "
                  "limit",
                  [&] { return fuzz::printable(text); });
    if (!doc) {
        return 0;
    }
    fuzz::require(*doc == json::parse(text), "the manifest is the whole text's JSON value");

    const auto found = handoff::extract_install_path(*doc);
    const std::string* expected = install_path_by_lookup(*doc);
    fuzz::require(found.has_value() == (expected != nullptr),
                  "the install path is found exactly when a full lookup finds a string",
                  [&] { return fuzz::printable(text); });
    if (!found) {
        return 0;
    }
    fuzz::require(*found == *expected, "the install path is the string a full lookup finds",
                  [&] { return fuzz::printable(*found) + " vs " + fuzz::printable(*expected); });
    fuzz::require(found->data() == expected->data() && found->size() == expected->size(),
                  "the install path refers into the document");
    return 0;
}
