// Homes and data roots that are not absolute on any platform: each would
// name another place in every working directory, or on every current drive,
// so murl refuses it before it touches a file. (What is absolute only on
// Windows, and the forms only Windows has, are in home_forms_windows_test.)
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/decoded_text.h"
#include "fixtures/sandbox_home.h"
#include "home_forms.h"

namespace {

using namespace handoff_integration;
using home_forms::run_with;

// What a sandbox home holds, the working directory of each run: the host's
// `.claude` alone, unless murl made something.
std::vector<std::string> entries_of(const std::filesystem::path& home) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

struct form_row {
    const char* rule;
    std::string path;
};

void PrintTo(const form_row& row, std::ostream* out) {
    *out << row.path;
}

class not_absolute_anywhere : public testing::TestWithParam<form_row> {};

TEST_P(not_absolute_anywhere, is_refused_as_trel_home) {
    const sandbox_home home = make_home();
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"send", "bob", "hi"}, std::vector<std::string>{"list"}}) {
        const auto out = run_with(home.path(), {{"TREL_HOME", GetParam().path}}, words);
        EXPECT_EQ(out.code, 1) << words[0] << ": " << out.standard_error;
        EXPECT_TRUE(contains(out.standard_error,
                             "murl: TREL_HOME '" + GetParam().path + "': not an absolute path"))
            << words[0] << ": " << out.standard_error;
        EXPECT_EQ(out.standard_output, "");
    }
    EXPECT_EQ(entries_of(home.path()), std::vector<std::string>{".claude"});
}

TEST_P(not_absolute_anywhere, names_no_home) {
    const sandbox_home home = make_home();
    const std::vector<home_forms::variable> no_home = {
        {"HOME", GetParam().path}, {"USERPROFILE", GetParam().path}, {"TREL_HOME", ""}};
    const auto whoami = run_with(home.path(), no_home, {"whoami"});
    EXPECT_EQ(whoami.code, 1) << whoami.standard_error;
    EXPECT_TRUE(contains(whoami.standard_error, "the home directory '" + GetParam().path +
                                                    "' (HOME, or USERPROFILE on "
                                                    "Windows) is not an absolute "
                                                    "path"))
        << whoami.standard_error;
    const auto send = run_with(home.path(), no_home, {"send", "bob", "hi"});
    EXPECT_EQ(send.code, 1) << send.standard_error;
    EXPECT_TRUE(contains(send.standard_error, "below the home directory: the home directory '" +
                                                  GetParam().path + "' (HOME"))
        << send.standard_error;
    EXPECT_EQ(entries_of(home.path()), std::vector<std::string>{".claude"});
}

INSTANTIATE_TEST_SUITE_P(
    murl, not_absolute_anywhere,
    testing::Values(form_row{"relative", "store"}, form_row{"drive_relative", "C:store"},
                    form_row{"drive_alone", "C:"}, form_row{"rooted_without_a_drive", R"(\store)"},
                    form_row{"server_without_a_share", R"(\\server)"},
                    form_row{"share_without_a_separator_after_it", R"(\\server\share)"}),
    [](const testing::TestParamInfo<form_row>& row) { return row.param.rule; });

}  // namespace
