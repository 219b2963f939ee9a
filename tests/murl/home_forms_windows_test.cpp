// The forms of a home that only Windows has. An extended-length path
// (`\\?\C:\...`) is absolute, and murl works end to end with a TREL_HOME, a
// home and an install named that way. A network share (`\\server\share\...`)
// is absolute too; but no share can be made under wine (it serves none), so
// the share rows check the decision murl takes on the text: it is not
// refused as a path that is not absolute, and fails only for want of the
// share.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/plugin_manifest.h"
#include "fixtures/sandbox_home.h"
#include "home_forms.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
using home_forms::run_with;
namespace fs = std::filesystem;

// `path` (absolute, with a drive) in extended-length form, as UTF-8:
// `\\?\C:\...`, backslashes only, as that form requires.
std::string extended_length(const fs::path& path) {
    return R"(\\?\)" + path_text(fs::path(path).make_preferred());
}

// The names in bob's inbox.
std::vector<std::string> inbox_of_bob(const fs::path& home) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(registration_path(home, "bob") / "inbox")) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(extended_length_trel_home, holds_a_store_that_every_command_uses) {
    const sandbox_home home = make_home();
    const std::vector<home_forms::variable> store = {
        {"TREL_HOME", extended_length(data_root(home.path()))}};
    const auto sent = run_with(home.path(), store, {"send", "bob", "hi"});
    ASSERT_EQ(sent.code, 0) << sent.standard_error;
    const std::string name = sent.standard_output.substr(0, sent.standard_output.find('\n'));
    EXPECT_EQ(inbox_of_bob(home.path()), std::vector<std::string>{name});

    const auto polled = run_with(home.path(), store, {"poll", "bob", "listen"});
    EXPECT_EQ(polled.code, 0) << polled.standard_error;
    EXPECT_EQ(polled.standard_output, "MESSAGE:" + name + " bytes=2\nhi\n");
    const auto listed = run_with(home.path(), store, {"list"});
    EXPECT_EQ(listed.code, 0) << listed.standard_error;
    EXPECT_TRUE(listed.standard_output.starts_with("bob state=stopped ")) << listed.standard_output;
    const auto acked = run_with(home.path(), store, {"ack", "bob", name});
    EXPECT_EQ(acked.code, 0) << acked.standard_error;
    EXPECT_EQ(inbox_of_bob(home.path()), std::vector<std::string>{});
}

TEST(extended_length_trel_home, is_made_when_the_folder_above_it_exists) {
    const sandbox_home home = make_home();
    const auto sent = run_with(home.path(), {{"TREL_HOME", extended_length(home.path() / "store")}},
                               {"send", "bob", "hi"});
    EXPECT_EQ(sent.code, 0) << sent.standard_error;
    EXPECT_TRUE(fs::is_directory(home.path() / "store" / "murlery" / "bob" / "inbox"));
}

TEST(extended_length_home, holds_the_hosts_files_and_the_store) {
    const sandbox_home home = make_home();
    make_file(home.path() / ".claude/LIVE_AGENT_IDS.json", R"({"ids":["ada"],"last_used":"ada"})");
    const std::string extended = extended_length(home.path());
    const std::vector<home_forms::variable> in_home = {
        {"HOME", extended}, {"USERPROFILE", extended}, {"TREL_HOME", ""}};

    const auto whoami = run_with(home.path(), in_home, {"whoami"});
    EXPECT_EQ(whoami.code, 0) << whoami.standard_error;
    EXPECT_EQ(whoami.standard_output, "ada\n");
    const auto sent = run_with(home.path(), in_home, {"send", "bob", "hi"});
    EXPECT_EQ(sent.code, 0) << sent.standard_error;
    EXPECT_EQ(inbox_of_bob(home.path()).size(), 1u);
}

TEST(extended_length_home, reads_the_manifest_that_names_a_newer_murl) {
    const sandbox_home home = make_home();
    install_newer_cli(home.path());
    const std::string extended = extended_length(home.path());
    const auto out = run_with(
        home.path(), {{"HOME", extended}, {"USERPROFILE", extended}, {"TREL_HOME", ""}}, {"list"});
    EXPECT_TRUE(contains(out.standard_error, "HANDOFF: trampoline -> ")) << out.standard_error;
}

TEST(extended_length_install, is_a_newer_murl_to_hand_over_to) {
    const sandbox_home home = make_home();
    install_newer_cli(home.path());
    write_manifest(home.path(), manifest_for(fs::path(extended_length(home.path() / "install"))));
    const auto out = run_with(home.path(), {}, {"list"});
    EXPECT_TRUE(contains(out.standard_error,
                         "HANDOFF: trampoline -> " + extended_length(home.path() / "install")))
        << out.standard_error;
}

// No share answers under wine: murl goes as far as looking for it.
TEST(network_share_trel_home, is_absolute_and_fails_only_for_want_of_the_share) {
    const sandbox_home home = make_home();
    for (const std::string share :
         {R"(\\murl-test-server\share\store)", "//murl-test-server/share/store"}) {
        const auto out = run_with(home.path(), {{"TREL_HOME", share}}, {"send", "bob", "hi"});
        EXPECT_EQ(out.code, 1) << share;
        EXPECT_FALSE(contains(out.standard_error, "not an absolute path")) << out.standard_error;
        EXPECT_TRUE(contains(out.standard_error, "does not exist")) << out.standard_error;
    }
}

TEST(network_share_home, names_a_home) {
    const sandbox_home home = make_home();
    const std::string share = R"(\\murl-test-server\share\me)";
    const auto out = run_with(
        home.path(), {{"HOME", share}, {"USERPROFILE", share}, {"TREL_HOME", ""}}, {"whoami"});
    EXPECT_EQ(out.code, 1);
    EXPECT_FALSE(contains(out.standard_error, "not an absolute path")) << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, share)) << out.standard_error;
}

}  // namespace
