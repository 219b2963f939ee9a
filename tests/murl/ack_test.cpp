// `murl ack --json`, run as the built murl in a throw-away home: one "ack"
// object per name, in the order given, acked or not and why, with the same
// words and exit code as the text on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "json_lines.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
using namespace json_lines_reading;
using json = nlohmann::json;
namespace fs = std::filesystem;

// The object for `name` of bob's inbox: acked, or not with the words of the
// line `said` (without "murl: ").
json ack_object(const std::string& name, const std::optional<std::string>& said) {
    return {{"type", "ack"},
            {"id", "bob"},
            {"name", name},
            {"acked", !said},
            {"error", said ? json(*said) : json(nullptr)}};
}

TEST(json_ack, gives_one_object_per_name_acked_or_not_there) {
    const sandbox_home home = make_home();
    const fs::path inbox = registration_path(home.path(), "bob") / "inbox";
    make_file(inbox / "a.msg", "one");
    make_file(inbox / "c.msg", "three");
    const auto out = cli_command(home.path())
                         .args({"ack", "--json", "bob", "a.msg", "b.msg", "c.msg"})
                         .capture();
    EXPECT_EQ(out.code, 1) << "b.msg is not there";
    const std::string missing = "ack bob: no message 'b.msg' in the inbox";
    EXPECT_EQ(out.standard_error, "murl: " + missing + "\n");
    const auto lines = json_lines(out.standard_output);
    ASSERT_EQ(lines.size(), 3u) << out.standard_output;
    EXPECT_EQ(lines[0], ack_object("a.msg", std::nullopt));
    EXPECT_EQ(lines[1], ack_object("b.msg", missing));
    EXPECT_EQ(lines[2], ack_object("c.msg", std::nullopt));
    EXPECT_FALSE(fs::exists(inbox / "a.msg"));
    EXPECT_FALSE(fs::exists(inbox / "c.msg"));
}

// An id that never had an inbox holds none of the names: each is not there.
TEST(json_ack, an_agent_without_an_inbox_has_none_of_the_names) {
    const sandbox_home home = make_home();
    const auto out = cli_command(home.path()).args({"ack", "--json", "bob", "a.msg"}).capture();
    EXPECT_EQ(out.code, 1);
    const auto lines = json_lines(out.standard_output);
    ASSERT_EQ(lines.size(), 1u) << out.standard_output;
    EXPECT_EQ(lines[0], ack_object("a.msg", "ack bob: no message 'a.msg' in the inbox"));
}

// Without --json an ack that succeeds prints nothing at all, as before.
TEST(text_ack, prints_nothing_when_every_name_is_acked) {
    const sandbox_home home = make_home();
    make_file(registration_path(home.path(), "bob") / "inbox" / "a.msg", "one");
    const auto out = cli_command(home.path()).args({"ack", "bob", "a.msg"}).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_EQ(out.standard_output, "");
    EXPECT_EQ(out.standard_error, "");
}

}  // namespace
