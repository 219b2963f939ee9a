/*
 * Checks the two steps that lead from manifest text to an install path. parse_manifest turns the
 * text into a document or nothing, and extract_install_path then walks plugins, the trel@quarn
 * key, the first array element and installPath. A missing or wrongly typed step is expected to end
 * the walk with an empty result and no exception. The result refers into the document, so the
 * document has to outlive it.
 */
#include "handoff/manifest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "allocation_counter.h"

namespace {

// Separates the two ways to get nothing: text that does not parse is recorded as a test failure,
// so a typing mistake in a row that expects nullopt cannot pass unnoticed.
std::optional<std::string> install_path_in(std::string_view manifest) {
    const auto doc = handoff::parse_manifest(manifest);
    if (!doc) {
        ADD_FAILURE() << "manifest does not parse: " << manifest;
        return std::nullopt;
    }
    const auto found = handoff::extract_install_path(*doc);
    // Copies the text into a string because the result points into doc, which is destroyed when
    // this function returns.
    return found ? std::optional<std::string>(*found) : std::nullopt;
}

TEST(extract_install_path, follows_the_plugin_entry_to_its_install_path) {
    struct row {
        const char* rule;
        std::string_view manifest;
        std::optional<std::string> expected;
    };
    const row rows[] = {
        {"the first entry's installPath", R"({"plugins":{"trel@quarn":[{"installPath":"/p"}]}})",
         "/p"},
        {"other members are ignored",
         R"({"version":2,"plugins":{"a@b":[],"trel@quarn":[{"version":"x","installPath":"/p"}]}})",
         "/p"},
        {"escapes are decoded", R"({"plugins":{"trel@quarn":[{"installPath":"C:\\dir\u00e9"}]}})",
         "C:\\dir\xc3\xa9"},
        {"the empty string is a result", R"({"plugins":{"trel@quarn":[{"installPath":""}]}})", ""},
        {"plugins missing", R"({"version":2})", std::nullopt},
        {"plugins not an object", R"({"plugins":["trel@quarn"]})", std::nullopt},
        {"the top value not an object", R"([{"plugins":{}}])", std::nullopt},
        {"plugin key missing", R"({"plugins":{"other@mp":[{"installPath":"/x"}]}})", std::nullopt},
        {"plugin key in other letter case", R"({"plugins":{"Trel@Quarn":[{"installPath":"/x"}]}})",
         std::nullopt},
        {"entry an object, not an array", R"({"plugins":{"trel@quarn":{"installPath":"/x"}}})",
         std::nullopt},
        {"empty array", R"({"plugins":{"trel@quarn":[]}})", std::nullopt},
        {"only a later entry has installPath",
         R"({"plugins":{"trel@quarn":[{},{"installPath":"/x"}]}})", std::nullopt},
        {"first entry not an object", R"({"plugins":{"trel@quarn":["/x"]}})", std::nullopt},
        {"installPath a number", R"({"plugins":{"trel@quarn":[{"installPath":7}]}})", std::nullopt},
        {"installPath null", R"({"plugins":{"trel@quarn":[{"installPath":null}]}})", std::nullopt},
        {"installPath an array", R"({"plugins":{"trel@quarn":[{"installPath":["/x"]}]}})",
         std::nullopt},
        {"installPath key in other letter case",
         R"({"plugins":{"trel@quarn":[{"installpath":"/x"}]}})", std::nullopt},
    };
    for (const row& r : rows) {
        EXPECT_EQ(install_path_in(r.manifest), r.expected) << r.rule;
    }
}

TEST(extract_install_path, refers_into_the_document_and_allocates_nothing) {
    // The path has 51 characters, more than the usual string implementations keep inside the
    // object, so a copy into a std::string would have to allocate and show up in the count.
    const auto doc =
        handoff::parse_manifest(R"({"plugins":{"trel@quarn":[{"installPath":"/a/long/enough/)"
                                R"(install/path/to/defeat/small/strings"}]}})");
    ASSERT_TRUE(doc);
    // The two readings enclose nothing but the call, because the parsing above and the checks
    // below may allocate on this thread too.
    const std::size_t before = handoff_tests::allocations_on_this_thread();
    const auto found = handoff::extract_install_path(*doc);
    const std::size_t after = handoff_tests::allocations_on_this_thread();
    EXPECT_EQ(after - before, 0u);
    ASSERT_TRUE(found);
    // get_ref yields the string held by the document itself; a copy would have another address and
    // make the pointer comparison meaningless.
    const auto& stored =
        (*doc)["plugins"]["trel@quarn"][0]["installPath"].get_ref<const std::string&>();
    EXPECT_EQ(found->data(), stored.data()) << "the result must point into the document";
}

TEST(parse_manifest, accepts_surrounding_whitespace_and_nothing_else) {
    struct row {
        const char* rule;
        std::string_view text;
        bool parses;
    };
    // The row with a NUL gives its length, 3, because a string_view built from the bare literal
    // would stop at the NUL and test plain {} instead.
    const row rows[] = {
        {"plain object", "{}", true},
        {"the four whitespace characters around it", " \t\r\n{}\n\r\t ", true},
        {"a character after the value", "{}x", false},
        {"a second value", "{} {}", false},
        {"a form feed is not whitespace", "{}\f", false},
        {"a NUL after the value", std::string_view("{}\0", 3), false},
        {"a comment", "{} // note", false},
        {"not JSON", "NOT JSON", false},
        {"empty text", "", false},
        {"invalid UTF-8 in a string", "{\"a\":\"\xff\"}", false},
    };
    for (const row& r : rows) {
        EXPECT_EQ(handoff::parse_manifest(r.text).has_value(), r.parses) << r.rule;
    }
}

}  // namespace
