// Homes and data roots that are not absolute on any platform: each would
// name another place in every working directory, or on every current drive,
// so murl refuses it before it touches a file; and every data root the store
// refuses, named as the environment gave it. (What is absolute only on
// Windows, and the forms only Windows has, are in home_forms_windows_test.)
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/decoded_text.h"
#include "fixtures/sandbox_home.h"
#include "home_forms.h"
#include "platform/target_os.h"

namespace {

using namespace handoff_integration;
using home_forms::run_with;

// What a sandbox home holds, the working directory of each run: the host's
// `.claude` alone, unless murl made something.
std::vector<std::string> entries_of(const std::filesystem::path& home) {
    // directory_iterator neither descends nor promises an order. The callers compare with a vector
    // of one name, so order doesn't matter to them, and one more entry of whatever name fails the
    // comparison.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The rule becomes part of the test's name, so it must be unique in the suite and hold only
// letters, digits and underscores. The path goes into the environment exactly as written.
struct form_row {
    const char* rule;
    std::string path;
};

// googletest finds this by argument-dependent lookup and prints the path for a parameter instead
// of the bytes of the struct.
void PrintTo(const form_row& row, std::ostream* out) {
    *out << row.path;
}

// Both tests below run for each row: one puts the path in TREL_HOME, the other in the variables
// that name the home.
class not_absolute_anywhere : public testing::TestWithParam<form_row> {};

TEST_P(not_absolute_anywhere, is_refused_as_trel_home) {
    const sandbox_home home = make_home();
    // One command that would write to the store and one that reads it must refuse the root alike.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"send", "bob", "hi"}, std::vector<std::string>{"list"}}) {
        const auto out = run_with(home.path(), {{"TREL_HOME", GetParam().path}}, words);
        EXPECT_EQ(out.code, 1) << words[0] << ": " << out.standard_error;
        // The reason is matched just up to "not an absolute path"; the full line for a relative
        // TREL_HOME is compared in relative_trel_home further down.
        EXPECT_TRUE(contains(out.standard_error,
                             "murl: TREL_HOME '" + GetParam().path + "': not an absolute path"))
            << words[0] << ": " << out.standard_error;
        EXPECT_EQ(out.standard_output, "");
    }
    // The home is also the working directory, so a store made from a path such as "store" would
    // show up here beside `.claude`.
    EXPECT_EQ(entries_of(home.path()), std::vector<std::string>{".claude"});
}

// With TREL_HOME empty, the data root comes from the home, so a bad home has to stop both whoami,
// which looks up the host's file, and send, which needs the store.
TEST_P(not_absolute_anywhere, names_no_home) {
    const sandbox_home home = make_home();
    // HOME and USERPROFILE get the same value, so that the row tests the same path on whichever
    // platform it runs.
    const std::vector<home_forms::variable> no_home = {
        {"HOME", GetParam().path}, {"USERPROFILE", GetParam().path}, {"TREL_HOME", ""}};
    const auto whoami = run_with(home.path(), no_home, {"whoami"});
    EXPECT_EQ(whoami.code, 1) << whoami.standard_error;
    EXPECT_TRUE(contains(whoami.standard_error, "the home directory '" + GetParam().path +
                                                    "' (HOME, or USERPROFILE on "
                                                    "Windows) is not an absolute "
                                                    "path"))
        << whoami.standard_error;
    // Here the complaint about the home comes wrapped in one about the data root below it, which
    // is why the expected text starts differently from whoami's.
    const auto send = run_with(home.path(), no_home, {"send", "bob", "hi"});
    EXPECT_EQ(send.code, 1) << send.standard_error;
    EXPECT_TRUE(contains(send.standard_error, "below the home directory: the home directory '" +
                                                  GetParam().path + "' (HOME"))
        << send.standard_error;
    EXPECT_EQ(entries_of(home.path()), std::vector<std::string>{".claude"});
}

// The raw strings hold their backslashes as typed: the server rows begin with two, the rooted row
// with one. Where the backslash is no separator, these are plain relative names, so the rows hold
// on each platform.
INSTANTIATE_TEST_SUITE_P(
    murl, not_absolute_anywhere,
    testing::Values(form_row{"relative", "store"}, form_row{"drive_relative", "C:store"},
                    form_row{"drive_alone", "C:"}, form_row{"rooted_without_a_drive", R"(\store)"},
                    form_row{"server_without_a_share", R"(\\server)"},
                    form_row{"share_without_a_separator_after_it", R"(\\server\share)"}),
    [](const testing::TestParamInfo<form_row>& row) { return row.param.rule; });

// Each data root that the store refuses for its path, or for want of the
// folder above it: the whole line murl says, naming the root as the
// environment gave it (TREL_HOME, or the home's .trel).
struct refused_root_row {
    // The other two members are functions of the home because the sandbox home is made inside the
    // test, after the rows are built. They are plain function pointers, so the lambdas given for
    // them can't capture anything.
    const char* rule;
    std::vector<home_forms::variable> (*variables)(const std::filesystem::path& home);
    std::string (*line)(const std::filesystem::path& home);
};

void PrintTo(const refused_root_row& row, std::ostream* out) {
    *out << row.rule;
}

using std::filesystem::path;

// Sets just TREL_HOME; run_with leaves the other variables as the sandbox gave them.
std::vector<home_forms::variable> trel_home(const path& root) {
    return {{"TREL_HOME", path_text(root)}};
}

// Shared by the two rows with a dot-dot component. At namespace scope it can be used in their
// lambdas without a capture.
const char* const dot_reason =
    "holds a '.' or '..' component, which would make or use folders on the way; set the path "
    "without them";

// Built by a function, not a fixed list, because the last row depends on the platform.
std::vector<refused_root_row> refused_root_rows() {
    std::vector<refused_root_row> rows = {
        {"relative_trel_home", [](const path&) { return trel_home("store"); },
         [](const path&) {
             return std::string(
                 "murl: TREL_HOME 'store': not an absolute path, which would name another store "
                 "in every working directory; set an absolute one");
         }},
        {"dot_dot_in_trel_home",
         [](const path& home) { return trel_home(home / "ghost" / ".." / "store"); },
         [](const path& home) {
             // operator/ doesn't normalize, so the expected text keeps "ghost/.." as the
             // environment spelt it. A line that showed the resolved path would not match.
             return "murl: TREL_HOME '" + path_text(home / "ghost" / ".." / "store") +
                    "': " + dot_reason;
         }},
        {"dot_dot_in_the_home",
         [](const path& home) {
             // The home itself holds the dot-dot, so the data root becomes the home's path, then
             // "ghost", "..", and ".trel". The expected line names that joined path and says it
             // lies below the home directory.
             const std::string above = path_text(home / "ghost" / "..");
             return std::vector<home_forms::variable>{
                 {"HOME", above}, {"USERPROFILE", above}, {"TREL_HOME", ""}};
         },
         [](const path& home) {
             return "murl: the data root '" + path_text(home / "ghost" / ".." / ".trel") +
                    "' below the home directory: " + dot_reason;
         }},
        {"no_folder_above_trel_home",
         [](const path& home) { return trel_home(home / "ghost" / "store"); },
         [](const path& home) {
             // "ghost" is never created, so the folder above the root is missing. The line names
             // both the root and that missing folder.
             return "murl: using the data root " + path_text(home / "ghost" / "store") + ": " +
                    path_text(home / "ghost") +
                    " does not exist; murl creates its data root, never a directory above it";
         }},
    };
    // Elsewhere "store " is an ordinary name, and murl would have no reason to refuse it, so the
    // row is added on Windows alone.
    if (platform::is_windows) {
        rows.push_back(
            {"name_ending_in_a_blank_in_trel_home",
             [](const path& home) { return trel_home(home / "store "); },
             [](const path& home) {
                 return "murl: TREL_HOME '" + path_text(home / "store ") +
                        "': has a name that ends in a blank or a dot, which Windows drops from "
                        "it, so that the path names two folders; set it without";
             }});
    }
    return rows;
}

class data_root_the_store_refuses : public testing::TestWithParam<refused_root_row> {};

TEST_P(data_root_the_store_refuses, is_named_as_the_environment_gave_it) {
    const sandbox_home home = make_home();
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"send", "bob", "hi"}, std::vector<std::string>{"list"}}) {
        const auto out = run_with(home.path(), GetParam().variables(home.path()), words);
        EXPECT_EQ(out.code, 1) << words[0];
        // The whole of standard error is compared, newline included, so an extra remark or a
        // second line fails the test as surely as a changed word.
        EXPECT_EQ(out.standard_error, GetParam().line(home.path()) + "\n") << words[0];
        EXPECT_EQ(out.standard_output, "");
    }
    // A "ghost" or "store" folder made on the way to the refusal would be listed here.
    EXPECT_EQ(entries_of(home.path()), std::vector<std::string>{".claude"});
}

// ValuesIn takes the rows while the tests are being registered, before a home exists; the paths
// are worked out later, when the test calls the row's functions.
INSTANTIATE_TEST_SUITE_P(murl, data_root_the_store_refuses, testing::ValuesIn(refused_root_rows()),
                         [](const testing::TestParamInfo<refused_root_row>& row) {
                             // The rule is a C string, and the name generator has to return a
                             // std::string.
                             return std::string(row.param.rule);
                         });

}  // namespace
