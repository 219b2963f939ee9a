// `murl inbox <id>`, run as the built murl in a throw-away home: it lists
// what waits (names, sizes, times; the text with --text) in the order poll
// delivers it, and never touches a listener's registration: one that runs
// meanwhile keeps its info.json, ready and lock as they were, and still
// delivers.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "json_lines.h"
#include "registered_listener.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
using namespace json_lines_reading;
using json = nlohmann::json;
namespace fs = std::filesystem;

// The text form, the JSON form and the JSON form with text are run one after another on the same
// two files, so each later run also shows that the earlier ones removed nothing.
TEST(inbox_command, lists_names_sizes_and_times_oldest_first_and_leaves_them) {
    const sandbox_home home = make_home();
    const fs::path box = registration_path(home.path(), "bob") / "inbox";
    // The name starts with the time in nanoseconds, padded to 20 digits: 1776556800 seconds and
    // 123456789 nanoseconds, which is 2026-04-19T00:00:00.123456789Z. The rest of the name doesn't
    // show in that time.
    make_file(box / "01776556800123456789-42-7.msg", "hello");
    // This name has no time in it, so sent is "none" in text and null in JSON, and it sorts after
    // the digits. Its two bytes are not UTF-8, which tests --text on content that can't be a plain
    // JSON string.
    make_file(box / "notes.msg", "\xFF\x1b");

    const auto text = cli_command(home.path()).args({"inbox", "bob"}).capture();
    EXPECT_EQ(text.code, 0) << text.standard_error;
    EXPECT_EQ(text.standard_output,
              "01776556800123456789-42-7.msg bytes=5 sent=2026-04-19T00:00:00.123456789Z\n"
              "notes.msg bytes=2 sent=none\n");

    const auto listed = cli_command(home.path()).args({"inbox", "bob", "--json"}).capture();
    EXPECT_EQ(listed.code, 0) << listed.standard_error;
    const auto lines = json_lines(listed.standard_output);
    // Two messages and the closing "inbox" line.
    ASSERT_EQ(lines.size(), 3u) << listed.standard_output;
    // sent_ns is beyond 2^53, where a double can no longer hold each integer; the comparison is
    // exact because nlohmann/json keeps integers as 64-bit values.
    EXPECT_EQ(lines[0], json({{"type", "waiting"},
                              {"id", "bob"},
                              {"name", "01776556800123456789-42-7.msg"},
                              {"sent", "2026-04-19T00:00:00.123456789Z"},
                              {"sent_ns", 1776556800123456789},
                              {"bytes", 5}}));
    EXPECT_EQ(lines[1].value("name", ""), "notes.msg");
    // Both keys must be present and null: operator[] on a const json requires that the key exists.
    EXPECT_TRUE(lines[1]["sent"].is_null() && lines[1]["sent_ns"].is_null());
    EXPECT_EQ(lines[2], json({{"type", "inbox"}, {"id", "bob"}, {"messages", 2}, {"left", 0}}));

    const auto with_text =
        cli_command(home.path()).args({"inbox", "bob", "--text", "--json"}).capture();
    const auto messages = json_lines(with_text.standard_output);
    ASSERT_EQ(messages.size(), 3u) << with_text.standard_output;
    EXPECT_EQ(message_bytes(messages[0]), "hello");
    EXPECT_EQ(message_bytes(messages[1]), "\xFF\x1b");
    EXPECT_TRUE(fs::exists(box / "notes.msg")) << "listing removes nothing";
}

TEST(inbox_command, of_an_agent_that_never_had_one_lists_nothing_and_makes_nothing) {
    const sandbox_home home = make_home();
    const auto out = cli_command(home.path()).args({"inbox", "bob", "--json"}).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    // Comparing the raw text, not parsed JSON, also pins the order of the keys and the absence of
    // blanks.
    EXPECT_EQ(out.standard_output, R"({"type":"inbox","id":"bob","messages":0,"left":0})"
                                   "\n");
    // Looking must not create the registration folder, or bob would become an agent with a
    // registration.
    EXPECT_FALSE(fs::exists(registration_path(home.path(), "bob")));
}

// What a registration is, as far as a listener and the others that look at
// it can tell: the bytes of its files and when each was last written.
struct registration_state {
    // Both vectors follow the order of the names in state_of. The write times are kept as well
    // because a file rewritten with the same bytes would otherwise look untouched.
    std::vector<std::string> bytes;
    std::vector<fs::file_time_type> written;
    // Compares both vectors element by element, so one changed byte or time makes the states
    // unequal.
    bool operator==(const registration_state&) const = default;
};

// All three files must exist: last_write_time throws on a missing one. Take the state only after
// the listener has registered.
registration_state state_of(const fs::path& registration) {
    registration_state state;
    for (const char* name : {"info.json", "ready", "listener.lock"}) {
        state.bytes.push_back(read_file(registration / name));
        state.written.push_back(fs::last_write_time(registration / name));
    }
    return state;
}

TEST(inbox_command, leaves_a_running_listener_as_it_was_and_still_delivering) {
    const sandbox_home home = make_home();
    // capture() blocks until poll ends, so the listener runs on its own thread. The future from
    // std::async waits in its destructor, and home is declared before it, so the home outlives the
    // thread even when an ASSERT leaves the test early.
    auto listener = std::async(std::launch::async, [&] {
        return cli_command(home.path())
            .args({"poll", "bob", "listen", "--pulse-interval", "60"})
            .capture();
    });
    ASSERT_TRUE(listener_waiting::registered_listener(home.path(), "bob"));
    const fs::path registration = registration_path(home.path(), "bob");
    // Taken before the inbox runs and compared after them, while the same listener is still
    // waiting; the send comes later because it ends that wait.
    const registration_state before = state_of(registration);

    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"inbox", "bob"}, {"inbox", "bob", "--json"}, {"inbox", "bob", "--text"}}) {
        cli_command look(home.path());
        for (const std::string& argument : arguments) {
            look.arg(argument);
        }
        const auto out = look.capture();
        EXPECT_EQ(out.code, 0) << out.standard_error;
    }
    EXPECT_TRUE(state_of(registration) == before) << "info.json, ready and the lock are untouched";

    const auto sent = cli_command(home.path()).args({"send", "bob", "still here"}).capture();
    ASSERT_EQ(sent.code, 0) << sent.standard_error;
    // Blocks until the listener has received the message and exited. "still here" is 10 bytes,
    // hence bytes=10 below.
    const auto delivered = listener.get();
    EXPECT_EQ(delivered.code, 0) << delivered.standard_error;
    EXPECT_TRUE(contains(delivered.standard_output, "bytes=10\nstill here\n"))
        << delivered.standard_output;
}

}  // namespace
