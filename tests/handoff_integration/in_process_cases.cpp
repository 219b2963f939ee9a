// Cases that call the handoff library in the suite's own process. They touch
// no file and need no CLI binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cases.h"
#include "handoff/is_same_file.h"
#include "handoff/manifest.h"

namespace handoff_integration {

// A manifest that does not parse fails its case with the reader's own error,
// which the harness reports with the exception it catches.
const suite_case extract_from_valid_manifest([] {
    const auto doc = nlohmann::json::parse(
        R"({"version":2,"plugins":{"trel@quarn":[{"installPath":"/path/to/trel","version":"1.8.5"}]}})");
    ASSERT_EQ(handoff::extract_install_path(doc), std::optional<std::string_view>("/path/to/trel"));
});

const suite_case extract_from_missing_plugin([] {
    const auto doc =
        nlohmann::json::parse(R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})");
    ASSERT_EQ(handoff::extract_install_path(doc), std::optional<std::string_view>());
});

const suite_case is_same_file_literal_path_equality([] {
    const std::filesystem::path p("/some/path/murl.exe");
    if (!handoff::is_same_file(p, p)) {
        FAIL() << "assertion failed: handoff::is_same_file(&p, &p)";
    }
});

const suite_case is_same_file_nonexistent_pair_returns_false([] {
    const std::filesystem::path a("/nonexistent/a/murl.exe");
    const std::filesystem::path b("/nonexistent/b/murl.exe");
    if (handoff::is_same_file(a, b)) {
        FAIL() << "assertion failed: !handoff::is_same_file(&a, &b)";
    }
});

}  // namespace handoff_integration
