// Two listeners for one agent id started at the same moment: exactly one of
// them becomes the listener, the other is refused as a duplicate.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "store/data_root.h"
#include "test_thread.h"

namespace {

using namespace handoff_integration;

constexpr int rounds = 20;
constexpr int rounds_at_once = 5;
// Long enough that the winner is still listening however late the loser
// starts; the winner is ended early by a message instead.
constexpr const char* racer_pulse_seconds = "60";
constexpr auto wait_for_the_loser = std::chrono::seconds(30);

struct round_result {
    std::array<handoff_integration::captured_output, 2> runs;
};

round_result race_once() {
    const sandbox_home home = make_home();
    round_result result;
    std::mutex mutex;
    std::condition_variable one_ended;
    int ended = 0;
    // Both listeners are released together. (A mutex and a condition variable
    // rather than std::latch, whose wait can miss its wake-up on platforms
    // without a native atomic wait, as this compiler's Windows library is.)
    int arrived = 0;
    std::condition_variable all_arrived;
    std::array<test_thread, 2> listeners;
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        listeners[i] = test_thread([&, i] {
            {
                std::unique_lock lock(mutex);
                ++arrived;
                all_arrived.notify_all();
                all_arrived.wait(lock, [&] { return arrived == 2; });
            }
            auto out =
                cli_command(home.path())
                    .args({"poll", "racer", "listen", "--pulse-interval", racer_pulse_seconds})
                    .capture();
            const std::lock_guard lock(mutex);
            result.runs[i] = std::move(out);
            ++ended;
            one_ended.notify_all();
        });
    }
    {
        // The refused listener ends at once; then a message ends the winner.
        // Two winners would both still wait, and the message ends them both.
        std::unique_lock lock(mutex);
        one_ended.wait_for(lock, wait_for_the_loser, [&] { return ended > 0; });
    }
    store::data_root::open(data_root(home.path()), store::data_root::create::yes)
        ->make_registration("racer")
        .make_inbox()
        .deposit("stop");
    for (auto& listener : listeners) {
        listener.join();
    }
    return result;
}

TEST(murl_poll, exactly_one_of_two_simultaneous_listeners_wins) {
    for (int first = 0; first < rounds; first += rounds_at_once) {
        std::vector<round_result> results(rounds_at_once);
        std::vector<test_thread> batch;
        for (std::size_t i = 0; i < results.size(); ++i) {
            batch.emplace_back([&results, i] { results[i] = race_once(); });
        }
        for (auto& round : batch) {
            round.join();
        }
        for (std::size_t i = 0; i < results.size(); ++i) {
            int refused = 0;
            int listened = 0;
            for (const auto& run : results[i].runs) {
                if (run.code == 1 &&
                    run.standard_error.find("DUPLICATE:racer") != std::string::npos) {
                    ++refused;
                } else if (run.code == 0 &&
                           run.standard_output.find("\nstop\n") != std::string::npos) {
                    ++listened;
                }
            }
            const auto& runs = results[i].runs;
            EXPECT_TRUE(refused == 1 && listened == 1)
                << "round " << first + static_cast<int>(i) << ": exit codes " << runs[0].code
                << " and " << runs[1].code << "; standard error: " << runs[0].standard_error
                << " | " << runs[1].standard_error;
        }
    }
}

}  // namespace
