// A registration names its listener by pid and by the process's start time:
// a pid that the system has since given to another process is no listener. A
// registration without a start time (as the handoff suite seeds one) is
// judged by its pid alone. One that murl writes now is judged by its lock
// instead: its listener runs exactly while the lock is held, whatever its pid
// and start time say.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "platform/directory.h"
#include "platform/process_liveness.h"
#include "store/listener_info.h"

namespace {

using namespace handoff_integration;

struct start_time_row {
    const char* rule;
    // The start time recorded for this test process, from its true one.
    std::optional<std::uint64_t> (*recorded)(std::uint64_t true_start);
    store::judged_by liveness;
    bool lock_held;  // by this test process, as its listener
    bool running;
};

void PrintTo(const start_time_row& row, std::ostream* out) {
    *out << row.rule;
}

class registration_naming_this_process : public testing::TestWithParam<start_time_row> {};

// The registration names this test process, which is alive and is not the
// murl that looks at it.
TEST_P(registration_naming_this_process,
       is_a_running_listener_exactly_when_its_start_time_or_its_lock_says) {
    const auto self = platform::current_process_id();
    const auto start = platform::process_start_time(self);
    ASSERT_TRUE(start.has_value()) << "the platform tells the start time of a process";
    const sandbox_home home = make_home();
    const auto registration = seed_listener(home.path(), "bob", self);
    const store::listener_info info{
        .murl_id = "bob",
        .started = "2026-04-19T00:00:00Z",
        .mode = "listen",
        .pid = self,
        .session_id = "test",
        .state = "listener",
        .process_start = GetParam().recorded(*start),
        .liveness = GetParam().liveness,
    };
    write_file(registration / "info.json", store::to_info_json(info));
    std::optional<platform::file_lock> held;
    if (GetParam().lock_held) {
        std::error_code error;
        held = platform::directory::open(registration, error)
                   ->lock("listener.lock", std::chrono::milliseconds(0), error);
        ASSERT_TRUE(held.has_value()) << error.message();
    }

    const auto list = cli_command(home.path()).args({"list"}).capture();
    EXPECT_EQ(list.code, 0) << list.standard_error;
    EXPECT_EQ(list.standard_output, "bob state=listener pid=" + std::to_string(self) +
                                        (GetParam().running ? " alive=yes" : " alive=no") +
                                        " messages=0\n");

    const auto poll =
        cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    EXPECT_EQ(contains(poll.standard_error, "DUPLICATE:bob"), GetParam().running)
        << poll.standard_error;
    EXPECT_EQ(poll.code, GetParam().running ? 1 : 3) << poll.standard_error;
}

INSTANTIATE_TEST_SUITE_P(
    murl, registration_naming_this_process,
    testing::Values(
        start_time_row{"without_a_start_time",
                       [](std::uint64_t) { return std::optional<std::uint64_t>(); },
                       store::judged_by::pid, false, true},
        start_time_row{"with_its_start_time",
                       [](std::uint64_t start) { return std::optional<std::uint64_t>(start); },
                       store::judged_by::pid, false, true},
        start_time_row{"with_another_start_time",
                       [](std::uint64_t start) { return std::optional<std::uint64_t>(start + 1); },
                       store::judged_by::pid, false, false},
        start_time_row{"judged_by_its_lock_while_it_holds_it",
                       [](std::uint64_t start) { return std::optional<std::uint64_t>(start + 1); },
                       store::judged_by::lock, true, true},
        start_time_row{"judged_by_its_lock_once_let_go_though_its_pid_and_start_fit",
                       [](std::uint64_t start) { return std::optional<std::uint64_t>(start); },
                       store::judged_by::lock, false, false}),
    [](const auto& row) { return std::string(row.param.rule); });

}  // namespace
