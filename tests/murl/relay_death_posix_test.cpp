// POSIX (Linux) only: a handoff child ends with the relay that stands for it,
// also behind a shim script that runs it without exec, and one whose relay
// has ended before it could tie itself to it ends at once, taking nothing.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "child_processes_posix.h"
#include "fixtures/cli_command.h"
#include "fixtures/cli_path.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/plugin_manifest.h"
#include "fixtures/sandbox_home.h"
#include "store/listener_info.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

constexpr auto wait_limit = std::chrono::seconds(30);
// How long the relayed murl may take to end once the relay was killed.
constexpr auto end_limit = std::chrono::seconds(5);

// bob's descriptor once a listener other than `relay` and `shim` has registered.
std::optional<store::listener_info> listener_other_than(const fs::path& home, pid_t relay,
                                                        pid_t shim) {
    const auto registration = registration_path(home, "bob");
    const auto give_up = std::chrono::steady_clock::now() + wait_limit;
    while (std::chrono::steady_clock::now() < give_up) {
        std::ifstream in(registration / "info.json", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        auto info = store::parse_info_json(text.str());
        if (info && info->state == "listener" && info->pid != static_cast<std::uint32_t>(relay) &&
            info->pid != static_cast<std::uint32_t>(shim) && fs::exists(registration / "ready")) {
            return info;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

TEST(relaying_listener, killed_outright_ends_the_murl_behind_a_shim_that_does_not_exec) {
    // Orphans come to this process, which can then see that they ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const sandbox_home home = make_home();
    write_manifest(home.path(), manifest_for(home.path() / "install"));
    const fs::path started = home.path() / "started";
    // Runs murl as its child and waits for it: the shell stays in between.
    const std::string mark = "'" + started.string() + "'";
    std::string script = "#!/bin/sh\n";
    script += "echo \"$PPID $$\" > " + mark + ".tmp\n";
    script += "mv " + mark + ".tmp " + mark + "\n";
    script += "'" + cli_path().string() + "' \"$@\"\n";
    script += "status=$?\nexit $status\n";
    const fs::path shim = make_file(home.path() / "install" / "murl", script);
    fs::permissions(shim, fs::perms::owner_all, fs::perm_options::add);

    cli_command relaying(home.path());
    relaying.env("TREL_TRAMPOLINE_GUARD", "1")
        .args({"poll", "bob", "listen", "--pulse-interval", "60"});
    auto listening = std::async(std::launch::async, [&] { return relaying.capture(); });

    const auto give_up = std::chrono::steady_clock::now() + wait_limit;
    while (!fs::exists(started) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_t relay = 0;
    pid_t shell = 0;
    std::ifstream(started) >> relay >> shell;
    ASSERT_GT(relay, 0) << "the shim ran";
    const auto newer = listener_other_than(home.path(), relay, shell);
    ASSERT_TRUE(newer.has_value()) << "the murl behind the shim registered";
    const auto murl = static_cast<pid_t>(newer->pid);

    ASSERT_EQ(::kill(relay, SIGKILL), 0);
    // Before the relay's run is waited for: that waits for its output, which
    // the murl behind the shim holds open while it runs.
    const auto ended = ends_within(murl, end_limit);
    EXPECT_TRUE(ended && WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGKILL)
        << "the murl behind the shim outlived the relay";
    ends_within(shell, end_limit);
    EXPECT_EQ(listening.get().code, -SIGKILL);

    fs::remove(manifest_path(home.path()));
    const auto next =
        cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    EXPECT_EQ(next.code, 3) << next.standard_error;
    EXPECT_FALSE(contains(next.standard_error, "DUPLICATE")) << next.standard_error;
}

struct relay_row {
    const char* relay;
    // The MURL_RELAY_PID a handoff child started by this test is given, from
    // the pid of a process that runs and is none of its ancestors.
    std::string (*pid)(pid_t stranger);
    bool listens;
};

void PrintTo(const relay_row& row, std::ostream* out) {
    *out << row.relay;
}

class handoff_child_whose_relay_is : public testing::TestWithParam<relay_row> {};

// The test process starts the child, so it stands where the relay (or, above
// it, the relay of a shim) would: a child that finds the relay among its
// ancestors listens; one that does not, whose relay has ended, ends at once.
TEST_P(handoff_child_whose_relay_is, listens_exactly_while_the_relay_stands_above_it) {
    const pid_t stranger = ::fork();
    if (stranger == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(stranger, 0);
    const sandbox_home home = make_home();
    const auto out = cli_command(home.path())
                         .env("MURL_HANDOFF_CHILD", "1")
                         .env("MURL_RELAY_PID", GetParam().pid(stranger))
                         .args({"poll", "bob", "listen", "--pulse-interval", "1"})
                         .capture();
    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
    if (GetParam().listens) {
        EXPECT_EQ(out.code, 3) << out.standard_error;
        EXPECT_TRUE(fs::exists(registration_path(home.path(), "bob") / "info.json"));
    } else {
        EXPECT_EQ(out.code, 1) << out.standard_error;
        EXPECT_TRUE(
            contains(out.standard_error, "murl: handoff child: the murl that relayed to it (pid " +
                                             std::to_string(stranger) + ") has ended"))
            << out.standard_error;
        EXPECT_FALSE(fs::exists(registration_path(home.path(), "bob"))) << "it took nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(
    murl, handoff_child_whose_relay_is,
    testing::Values(relay_row{"its_parent", [](pid_t) { return std::to_string(::getpid()); }, true},
                    relay_row{"above_its_parent", [](pid_t) { return std::to_string(::getppid()); },
                              true},
                    relay_row{"a_process_above_none_of_its_parents",
                              [](pid_t stranger) { return std::to_string(stranger); }, false},
                    relay_row{"not_told", [](pid_t) { return std::string("not a pid"); }, true}),
    [](const testing::TestParamInfo<relay_row>& row) { return std::string(row.param.relay); });

}  // namespace
