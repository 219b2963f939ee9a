/*
 * Turns a fixed table of cases into GoogleTest tests. register_cases walks the table once and
 * gives GoogleTest a factory for each entry; when a test's turn comes, its factory builds a
 * registered_case, whose TestBody opens a case_scope and then calls the case's function. Table,
 * factories and test objects refer to the same suite_case objects and copy none, so those must
 * stay alive until RUN_ALL_TESTS returns.
 */
#include "registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "cases.h"
#include "fixtures/case_scope.h"
#include "fixtures/fixture_error.h"

namespace handoff_integration {
namespace {

struct registry_entry {
    std::string_view name;
    const suite_case* definition;
};

// Only addresses are taken here, so the table is a compile-time constant and does not depend on
// the order in which the case files construct their objects. They are first read in
// register_cases, which main calls after that. A case without an entry is not registered.
constexpr auto registry = std::to_array<registry_entry>({
    {"extract_from_missing_plugin", &extract_from_missing_plugin},
    {"extract_from_valid_manifest", &extract_from_valid_manifest},
    {"handoff_child_does_not_wipe_inbox", &handoff_child_does_not_wipe_inbox},
    {"handoff_child_env_bypasses_duplicate_guard", &handoff_child_env_bypasses_duplicate_guard},
    {"handoff_none_when_installpath_has_no_binary", &handoff_none_when_installpath_has_no_binary},
    {"handoff_none_when_installpath_points_to_same_binary",
     &handoff_none_when_installpath_points_to_same_binary},
    {"handoff_none_when_manifest_malformed_passes_through",
     &handoff_none_when_manifest_malformed_passes_through},
    {"handoff_none_when_manifest_missing_passes_through",
     &handoff_none_when_manifest_missing_passes_through},
    {"handoff_none_when_trel_quarn_missing", &handoff_none_when_trel_quarn_missing},
    {"is_same_file_literal_path_equality", &is_same_file_literal_path_equality},
    {"is_same_file_nonexistent_pair_returns_false", &is_same_file_nonexistent_pair_returns_false},
    {"trampoline_forwards_to_new_binary", &trampoline_forwards_to_new_binary},
    {"trampoline_guard_breaks_infinite_loop", &trampoline_guard_breaks_infinite_loop},
    {"under_wrapper_env_causes_exit_2_and_defer_tag",
     &under_wrapper_env_causes_exit_2_and_defer_tag},
    {"under_wrapper_env_without_handoff_polls_normally",
     &under_wrapper_env_without_handoff_polls_normally},
});

// A misplaced entry stops the build. For example, "..._installpath_has_no_binary" comes before
// "..._installpath_points_to_same_binary" because 'h' is less than 'p'.
static_assert(std::ranges::is_sorted(registry, {}, &registry_entry::name),
              "the registry lists its cases in ascending byte order of their names");

class registered_case : public testing::Test {
public:
    registered_case(const suite_case& definition, bool keep_failed_directories)
        : definition_(definition), keep_failed_directories_(keep_failed_directories) {}
    // A fixture that fails stops the case with its label and the system's
    // error, reported at the case's definition. Any failure after a CLI run
    // carries that run's account (case_scope).
    void TestBody() override {
        // Opened outside the try block, so it is still in place when the handler below records its
        // failure.
        const case_scope scope(definition_.location, keep_failed_directories_);
        try {
            definition_.run();
        } catch (const fixture_error& error) {
            // source_location counts lines in an unsigned type, while GoogleTest takes an int.
            // Exceptions of other types leave TestBody and are left to GoogleTest.
            GTEST_FAIL_AT(definition_.location.file_name(),
                          static_cast<int>(definition_.location.line()))
                << error.what();
        }
    }

private:
    const suite_case& definition_;
    bool keep_failed_directories_;
};

}  // namespace

void register_cases(bool keep_failed_directories) {
    for (const registry_entry& entry : registry) {
        const suite_case& definition = *entry.definition;
        // A string_view need not end in a nul, hence the temporary string, which lives until the
        // call returns. The two null pointers say that the test has no type or value parameter.
        testing::RegisterTest("handoff_integration", std::string(entry.name).c_str(), nullptr,
                              nullptr, definition.location.file_name(),
                              static_cast<int>(definition.location.line()),
                              [&definition, keep_failed_directories]() -> testing::Test* {
                                  // The captured reference is bound to the suite_case itself and
                                  // so outlives the loop; the flag is a parameter of
                                  // register_cases and must be copied. GoogleTest deletes the
                                  // object after the test.
                                  return new registered_case(definition, keep_failed_directories);
                              });
    }
}

}  // namespace handoff_integration
