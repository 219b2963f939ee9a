// The schema of --json, held to its promise: every object of a type has the
// same members, in the same order, whatever it says (null where there is
// nothing), across the outputs of every command in the states that change
// what they say: a listener, an id that never listened, a broken
// registration; UTF-8 and binary messages, with and without a time in the
// name; each way a pulse ends; an ack and a name not there; an inbox
// listed; failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/cli_command.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "platform/current_process.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
using ordered = nlohmann::ordered_json;
namespace fs = std::filesystem;

// The members of each type, in order, as the README's section on --json
// lists them.
const std::map<std::string, std::vector<std::string>> schema{
    {"registration", {"type", "id", "state", "pid", "alive", "messages", "error"}},
    {"agent_in_use", {"type", "id"}},
    {"queued", {"type", "to", "name", "sent", "sent_ns", "bytes"}},
    {"message", {"type", "id", "name", "sent", "sent_ns", "bytes", "text", "base64", "nul_filled"}},
    {"pulse", {"type", "id", "outcome", "messages", "left"}},
    {"ack", {"type", "id", "name", "acked", "error"}},
    {"error", {"type", "message", "code"}},
    {"waiting", {"type", "id", "name", "sent", "sent_ns", "bytes"}},
    {"inbox", {"type", "id", "messages", "left"}},
};

struct run_row {
    const char* rule;
    std::vector<std::string> arguments;
};

// Run in this order, in one home: each changes what the next ones see.
const std::vector<run_row> runs{
    {"registrations_of_every_kind", {"list", "--json"}},
    {"agent_in_use", {"whoami", "--json"}},
    {"queued", {"send", "--json", "bob", "hi"}},
    {"waiting_with_and_without_a_time", {"inbox", "bob", "--json"}},
    {"inbox_of_an_id_without_one", {"inbox", "nobody-at-all", "--json"}},
    {"messages_text_and_binary_with_and_without_a_time",
     {"poll", "bob", "listen", "--json", "--pulse-interval", "1"}},
    {"acked_and_not_there", {"ack", "--json", "bob", "a-text.msg", "none.msg"}},
    {"pulse_trigger", {"poll", "carol", "listen", "--json", "--psyche", "--pulse-interval", "1"}},
    {"pulse_elapsed", {"poll", "carol", "listen", "--json", "--pulse-interval", "1"}},
    {"error_of_a_duplicate", {"poll", "alice", "listen", "--json", "--pulse-interval", "1"}},
    {"error_of_the_command_line", {"list", "--json", "--psyche"}},
    {"error_of_a_host_file", {"whoami", "--json"}},
};

TEST(json_schema, every_object_of_a_type_has_the_same_members_in_order) {
    const sandbox_home home = make_home();
    seed_listener(home.path(), "alice", platform::current_process_id());
    const fs::path bob = seed_listener(home.path(), "bob", unused_pid);
    make_file(bob / "inbox" / "a-text.msg", "hello");
    make_file(bob / "inbox" / "b-binary.msg", "\xFF\xFE");
    make_file(registration_path(home.path(), "nobody") / "inbox" / "c.msg", "waits");
    const fs::path dave = seed_listener(home.path(), "dave", unused_pid);
    fs::remove(dave / "info.json");
    fs::create_directory(dave / "info.json");
    const fs::path live_ids = home.path() / ".claude/LIVE_AGENT_IDS.json";
    make_file(live_ids, R"({"last_used":"bob"})");

    std::map<std::string, std::size_t> seen;
    std::set<std::string> nulls;  // "<type>.<member>" seen null, and seen set
    std::set<std::string> values;
    for (const run_row& row : runs) {
        if (std::string(row.rule) == "error_of_a_host_file") {
            write_file(live_ids, "not json");
        }
        cli_command command(home.path());
        for (const std::string& argument : row.arguments) {
            command.arg(argument);
        }
        const auto out = command.capture();
        ASSERT_FALSE(out.standard_output.empty()) << row.rule << ": " << out.standard_error;
        std::string_view rest = out.standard_output;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            ASSERT_NE(end, std::string_view::npos) << row.rule << ": every line ends";
            const ordered object = ordered::parse(rest.substr(0, end), nullptr, false);
            rest.remove_prefix(end + 1);
            ASSERT_TRUE(object.is_object()) << row.rule;
            const std::string type = object.value("type", "");
            ASSERT_TRUE(schema.contains(type)) << row.rule << ": " << object.dump();
            std::vector<std::string> members;
            for (const auto& [member, value] : object.items()) {
                members.push_back(member);
                std::string key = type;
                key += '.';
                key += member;
                (value.is_null() ? nulls : values).insert(key);
            }
            EXPECT_EQ(members, schema.at(type)) << row.rule << ": " << object.dump();
            ++seen[type];
        }
    }
    for (const auto& [type, members] : schema) {
        EXPECT_GT(seen[type], 0u) << "no run gave a " << type;
    }
    // The table reaches the states that once left members out: each of these
    // was seen both null and not.
    for (const char* member : {"registration.state", "registration.pid", "registration.error",
                               "registration.messages", "message.text", "message.base64",
                               "message.sent", "message.sent_ns", "ack.error", "waiting.sent"}) {
        EXPECT_TRUE(nulls.contains(member)) << member << " was never null";
        EXPECT_TRUE(values.contains(member)) << member << " was never set";
    }
}

}  // namespace
