// A waiting listener wakes when a message lands in its inbox, not on a timer:
// a message sent during the wait is printed long before the listener's next
// safety look (every two seconds) could have found it; messages that land
// together are each printed once; and with no notification to be had, a
// timer still delivers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "test_thread.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// How long after a message is on storage a woken listener has printed it, at
// the most: far more than a wake-up takes, far less than the 1.8 s the next
// safety look would be away.
constexpr auto woken_in = std::chrono::milliseconds(1000);

struct waiting_poll {
    handoff_integration::captured_output out;
    clock_type::time_point ended;
};

// Starts `poll bob listen` with a long pulse on its own thread, and returns
// once it has registered and is waiting.
test_thread start_poll(const fs::path& home, waiting_poll& result, bool watch = true) {
    cli_command poll(home);
    if (!watch) {
        poll.env("MURL_NO_INBOX_WATCH", "1");
    }
    poll.args({"poll", "bob", "listen", "--pulse-interval", "20"});
    test_thread thread([poll, &result] {
        result.out = poll.capture();
        result.ended = clock_type::now();
    });
    const auto give_up = clock_type::now() + std::chrono::seconds(30);
    while (!fs::exists(registration_path(home, "bob") / "ready") && clock_type::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Its first look is done a moment after it registers; the messages land
    // well after that and well before its first safety look.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return thread;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(waiting_listener, prints_a_message_as_soon_as_it_lands) {
    const sandbox_home home = make_home();
    waiting_poll poll;
    test_thread listener = start_poll(home.path(), poll);
    const auto sent = cli_command(home.path()).args({"send", "bob", "wake up"}).capture();
    const auto stored = clock_type::now();
    listener.join();
    ASSERT_EQ(sent.code, 0) << sent.standard_error;
    EXPECT_EQ(poll.out.code, 0) << poll.out.standard_error;
    EXPECT_TRUE(contains(poll.out.standard_output, "bytes=7\nwake up\n"))
        << poll.out.standard_output;
    EXPECT_LT(poll.ended - stored, woken_in)
        << "printed only "
        << std::chrono::duration_cast<std::chrono::milliseconds>(poll.ended - stored).count()
        << " ms after it landed: found by a safety look, not woken by the landing";
}

TEST(waiting_listener, prints_each_of_two_messages_that_land_together_once) {
    const sandbox_home home = make_home();
    waiting_poll poll;
    test_thread listener = start_poll(home.path(), poll);
    // Both land before the listener looks again, or the second lands after
    // its look: either way each is printed once, by this pulse or, once what
    // this one printed is acknowledged, the next.
    const auto first = cli_command(home.path()).args({"send", "bob", "one"}).capture();
    const auto second = cli_command(home.path()).args({"send", "bob", "two"}).capture();
    listener.join();
    ASSERT_EQ(first.code, 0) << first.standard_error;
    ASSERT_EQ(second.code, 0) << second.standard_error;
    std::string printed = poll.out.standard_output;
    if (count_of(printed, "MESSAGE:") < 2) {
        cli_command ack(home.path());
        ack.args({"ack", "bob"});
        for (auto at = printed.find("MESSAGE:"); at != std::string::npos;
             at = printed.find("MESSAGE:", at + 1)) {
            ack.arg(printed.substr(at + 8, printed.find(' ', at) - at - 8));
        }
        ASSERT_EQ(ack.capture().code, 0);
        const auto next = cli_command(home.path())
                              .args({"poll", "bob", "listen", "--pulse-interval", "1"})
                              .capture();
        printed += next.standard_output;
    }
    EXPECT_EQ(count_of(printed, "\none\n"), 1u) << printed;
    EXPECT_EQ(count_of(printed, "\ntwo\n"), 1u) << printed;
    EXPECT_EQ(count_of(poll.out.standard_output, "MESSAGE:"),
              count_of(poll.out.standard_output, "bytes=3\n"))
        << "each header once: " << poll.out.standard_output;
}

TEST(waiting_listener, without_a_watch_still_finds_a_message_on_its_timer) {
    const sandbox_home home = make_home();
    waiting_poll poll;
    test_thread listener = start_poll(home.path(), poll, /*watch=*/false);
    const auto sent = cli_command(home.path()).args({"send", "bob", "found"}).capture();
    listener.join();
    ASSERT_EQ(sent.code, 0) << sent.standard_error;
    EXPECT_EQ(poll.out.code, 0) << poll.out.standard_error;
    EXPECT_TRUE(contains(poll.out.standard_output, "bytes=5\nfound\n")) << poll.out.standard_output;
    EXPECT_EQ(poll.out.standard_error, "") << "the timer is used without a word";
}

}  // namespace
