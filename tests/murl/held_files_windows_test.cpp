// Windows only: files of the store that another program holds open, the way
// Windows lets it (a reader that shares deletion, as murl's own readers do; a
// writer that shares nothing), never make a command fail that could wait
// them out, and cost a listener one wait per pass, not one per file. A
// holder program (hold_file) holds each file for a while.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "held_file_windows.h"
#include "platform/process.h"
#include "test_thread.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;
using namespace held_files;

// A listener registers (info.json replaced) and lets go (replaced again)
// while a reader holds info.json for longer than any wait: a reader that
// shares deletion keeps no one from replacing the file.
TEST(held_files, a_reader_of_info_json_does_not_make_a_listener_fail) {
    const sandbox_home home = make_home();
    ASSERT_EQ(one_pulse(home.path()).code, pulse_elapsed);
    const fs::path info = registration_path(home.path(), "bob") / "info.json";
    const held_file reader(info, "rwd", std::chrono::milliseconds(4000));
    const auto polled = one_pulse(home.path());
    EXPECT_EQ(polled.code, pulse_elapsed) << polled.standard_error;
    EXPECT_EQ(polled.standard_error, "");
}

// A writer that shares nothing and keeps info.json past the wait: the
// listener ends by itself, with the reason, instead of hanging.
TEST(held_files, a_writer_keeping_info_json_ends_the_listener_with_the_reason) {
    const sandbox_home home = make_home();
    ASSERT_EQ(one_pulse(home.path()).code, pulse_elapsed);
    const fs::path info = registration_path(home.path(), "bob") / "info.json";
    const held_file writer(info, "none", std::chrono::milliseconds(6000));
    const auto polled = one_pulse(home.path());
    EXPECT_EQ(polled.code, 1) << polled.standard_error;
    EXPECT_TRUE(contains(polled.standard_error, "info.json")) << polled.standard_error;
}

// The registration's lock file held without sharing is a held lock: waited
// for, not a failure at once.
TEST(held_files, a_lock_file_held_without_sharing_is_waited_for) {
    const sandbox_home home = make_home();
    ASSERT_EQ(one_pulse(home.path()).code, pulse_elapsed);
    const fs::path lock = registration_path(home.path(), "bob") / ".lock";
    const held_file writer(lock, "none", std::chrono::milliseconds(1500));
    const auto polled = one_pulse(home.path());
    EXPECT_EQ(polled.code, pulse_elapsed) << polled.standard_error;
}

// Twelve messages held by writers that share nothing: the pass waits once
// (half a second), not once per message (six seconds), delivers the free
// one and names the others.
TEST(held_files, held_messages_cost_one_wait_per_pass) {
    const sandbox_home home = make_home();
    const fs::path inbox = registration_path(home.path(), "bob") / "inbox";
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back(sent_name(home.path(), "held " + std::to_string(i)));
    }
    sent_name(home.path(), "free");
    std::vector<std::unique_ptr<held_file>> holders;
    for (const std::string& name : names) {
        holders.push_back(
            std::make_unique<held_file>(inbox / name, "none", std::chrono::milliseconds(15000)));
    }
    const auto started = clock_type::now();
    const auto polled = one_pulse(home.path());
    const auto took = clock_type::now() - started;
    EXPECT_TRUE(contains(polled.standard_output, "bytes=4\nfree\n")) << polled.standard_output;
    EXPECT_FALSE(contains(polled.standard_output, "held ")) << polled.standard_output;
    // One wait of 0.5 s against twelve (6 s); the start of a poll under wine
    // takes well below the rest.
    EXPECT_LT(took, std::chrono::milliseconds(4000))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// ack and --setup do what they can and name what they could not.
TEST(held_files, ack_removes_every_free_message_and_names_the_held_one) {
    const sandbox_home home = make_home();
    const std::string first = sent_name(home.path(), "one");
    const std::string held = sent_name(home.path(), "two");
    const std::string last = sent_name(home.path(), "three");
    const fs::path inbox = registration_path(home.path(), "bob") / "inbox";
    const held_file writer(inbox / held, "none", std::chrono::milliseconds(3000));
    const auto acked = cli_command(home.path()).args({"ack", "bob", first, held, last}).capture();
    EXPECT_NE(acked.code, 0);
    EXPECT_TRUE(contains(acked.standard_error, held)) << acked.standard_error;
    EXPECT_FALSE(fs::exists(inbox / first));
    EXPECT_TRUE(fs::exists(inbox / held));
    EXPECT_FALSE(fs::exists(inbox / last));
}

TEST(held_files, setup_archives_every_free_message_and_names_the_held_one) {
    const sandbox_home home = make_home();
    const std::string first = sent_name(home.path(), "one");
    const std::string held = sent_name(home.path(), "two");
    const std::string last = sent_name(home.path(), "three");
    const fs::path inbox = registration_path(home.path(), "bob") / "inbox";
    const held_file writer(inbox / held, "none", std::chrono::milliseconds(3000));
    const auto polled = one_pulse(home.path(), {"--setup"});
    EXPECT_TRUE(contains(polled.standard_error, held)) << polled.standard_error;
    EXPECT_EQ(polled.code, pulse_elapsed) << "the listener ran: " << polled.standard_error;
    EXPECT_FALSE(fs::exists(inbox / first));
    EXPECT_FALSE(fs::exists(inbox / last));
}

}  // namespace
