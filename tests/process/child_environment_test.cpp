/*
 * Merges lists of NAME=value entries with platform::merge_environment and compares the results,
 * without starting a process. Each row of the table gives the inherited entries, the additions,
 * how letter case counts in names, and the full list expected. The lists are compared whole, so
 * the order of the entries is part of what is checked.
 */
#include "platform/child_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using entries = std::vector<std::string>;
using additions = std::vector<platform::environment_variable>;

TEST(merge_environment, adds_over_the_inherited_entries) {
    struct row {
        const char* rule;
        entries inherited;
        additions added;
        platform::name_case names;
        entries expected;
    };
    // A replaced entry leaves its place and the addition goes to the end: A=1, B=2 with A set to 3
    // gives B=2, A=3. The addition's spelling of the name wins too, so Path=x becomes PATH=y where
    // case is ignored. An entry such as =C:=C:\x starts with '=', so splitting at the first one
    // would leave it an empty name.
    const std::vector<row> rows = {
        {"a new name is appended",
         {"A=1"},
         {{"B", "2"}},
         platform::name_case::sensitive,
         {"A=1", "B=2"}},
        {"the same name is replaced",
         {"A=1", "B=2"},
         {{"A", "3"}},
         platform::name_case::sensitive,
         {"B=2", "A=3"}},
        {"a later addition wins",
         {},
         {{"A", "1"}, {"A", "2"}},
         platform::name_case::sensitive,
         {"A=2"}},
        {"letter case separates names where it matters",
         {"Path=x"},
         {{"PATH", "y"}},
         platform::name_case::sensitive,
         {"Path=x", "PATH=y"}},
        {"letter case is ignored where names ignore it",
         {"Path=x"},
         {{"PATH", "y"}},
         platform::name_case::ignored,
         {"PATH=y"}},
        {"a value may hold '='",
         {"A=b=c"},
         {{"B", "x=y"}},
         platform::name_case::sensitive,
         {"A=b=c", "B=x=y"}},
        {"hidden drive entries keep their own name",
         {"=C:=C:\\x", "C=1"},
         {{"C", "2"}},
         platform::name_case::ignored,
         {"=C:=C:\\x", "C=2"}},
        {"a name is not a prefix match",
         {"AB=1"},
         {{"A", "2"}},
         platform::name_case::sensitive,
         {"AB=1", "A=2"}},
    };
    for (const row& r : rows) {
        EXPECT_EQ(platform::merge_environment(r.inherited, r.added, r.names), r.expected) << r.rule;
    }
}

}  // namespace
