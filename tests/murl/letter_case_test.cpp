// Agent ids that differ only in letter case, as murl's commands meet them:
// one spelling per id in a store, on every platform, so that a store means
// the same agents on Linux as on Windows (where `Bob` and `bob` would share
// one folder, and with it one inbox and one listener).
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

// The names in bob's inbox, hidden ones left out.
std::vector<std::string> inbox_of_bob(const fs::path& home) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(registration_path(home, "bob") / "inbox")) {
        if (!entry.path().filename().string().starts_with('.')) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// A store whose agent bob has one message waiting; returns its name.
std::string bob_with_a_message(const fs::path& home) {
    const auto out = cli_command(home).args({"send", "bob", "for bob"}).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    return out.standard_output.substr(0, out.standard_output.find('\n'));
}

// What murl says when it refuses `id` beside bob: the folder it would have
// made, and the spelling in its way.
std::string refusal_of(const fs::path& home, const std::string& id) {
    return "murl: creating " + path_text(data_root(home) / "murlery" / id) +
           ": another agent's id differs from it only in letter case: 'bob'\n";
}

struct spelling_row {
    const char* rule;
    std::vector<std::string> arguments;  // for the id `Bob`
};

void PrintTo(const spelling_row& row, std::ostream* out) {
    *out << row.rule;
}

class another_spelling_of_bob : public testing::TestWithParam<spelling_row> {};

TEST_P(another_spelling_of_bob, is_refused_naming_bob_and_leaves_bob_alone) {
    const sandbox_home home = make_home();
    const std::string message = bob_with_a_message(home.path());
    cli_command command(home.path());
    for (const std::string& argument : GetParam().arguments) {
        command.arg(argument);
    }
    const auto out = command.capture();
    EXPECT_EQ(out.code, 1) << out.standard_error;
    EXPECT_EQ(out.standard_error, refusal_of(home.path(), "Bob"));
    EXPECT_EQ(out.standard_output, "");
    EXPECT_EQ(inbox_of_bob(home.path()), std::vector<std::string>{message})
        << "Bob's command reached bob's inbox";
    EXPECT_FALSE(fs::exists(registration_path(home.path(), "bob") / "ready"))
        << "Bob registered as bob's listener";
    const auto list = cli_command(home.path()).args({"list"}).capture();
    EXPECT_EQ(list.standard_output, "bob state=none messages=1\n");
}

INSTANTIATE_TEST_SUITE_P(
    murl, another_spelling_of_bob,
    testing::Values(spelling_row{"send", {"send", "Bob", "for Bob"}},
                    spelling_row{"poll", {"poll", "Bob", "listen", "--pulse-interval", "1"}},
                    spelling_row{"poll_setup",
                                 {"poll", "Bob", "listen", "--setup", "--pulse-interval", "1"}}),
    [](const testing::TestParamInfo<spelling_row>& row) { return row.param.rule; });

TEST(another_spelling_of_bob, finds_none_of_bobs_messages_to_acknowledge) {
    const sandbox_home home = make_home();
    const std::string message = bob_with_a_message(home.path());
    const auto out = cli_command(home.path()).args({"ack", "Bob", message}).capture();
    EXPECT_EQ(out.code, 1) << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, "murl: ack Bob: no message '" + message + "'"))
        << out.standard_error;
    EXPECT_EQ(inbox_of_bob(home.path()), std::vector<std::string>{message});
}

TEST(the_spelling_of_an_agent, keeps_working_for_every_command) {
    const sandbox_home home = make_home();
    const std::string message = bob_with_a_message(home.path());
    const auto polled =
        cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    EXPECT_EQ(polled.code, 0) << polled.standard_error;
    EXPECT_EQ(polled.standard_output, "MESSAGE:" + message + " bytes=7\nfor bob\n");
    const auto acked = cli_command(home.path()).args({"ack", "bob", message}).capture();
    EXPECT_EQ(acked.code, 0) << acked.standard_error;
    EXPECT_EQ(inbox_of_bob(home.path()), std::vector<std::string>{});
}

}  // namespace
