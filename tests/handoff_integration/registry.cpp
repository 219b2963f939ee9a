#include "registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "cases.h"
#include "fixtures/fixture_error.h"

namespace handoff_integration {
namespace {

struct registry_entry {
    std::string_view name;
    const suite_case* definition;
};

constexpr auto registry = std::to_array<registry_entry>({
    {"extract_from_missing_plugin", &extract_from_missing_plugin},
    {"extract_from_valid_manifest", &extract_from_valid_manifest},
    {"is_same_file_literal_path_equality", &is_same_file_literal_path_equality},
    {"is_same_file_nonexistent_pair_returns_false", &is_same_file_nonexistent_pair_returns_false},
});

static_assert(std::ranges::is_sorted(registry, {}, &registry_entry::name),
              "the registry lists its cases in ascending byte order of their names");

class registered_case : public testing::Test {
public:
    explicit registered_case(const suite_case& definition) : definition_(definition) {}
    // A fixture that fails stops the case with its label and the system's
    // error, reported at the case's definition.
    void TestBody() override {
        try {
            definition_.run();
        } catch (const fixture_error& error) {
            GTEST_FAIL_AT(definition_.location.file_name(),
                          static_cast<int>(definition_.location.line()))
                << error.what();
        }
    }

private:
    const suite_case& definition_;
};

}  // namespace

void register_cases() {
    for (const registry_entry& entry : registry) {
        const suite_case& definition = *entry.definition;
        testing::RegisterTest(
            "handoff_integration", std::string(entry.name).c_str(), nullptr, nullptr,
            definition.location.file_name(), static_cast<int>(definition.location.line()),
            [&definition]() -> testing::Test* { return new registered_case(definition); });
    }
}

}  // namespace handoff_integration
