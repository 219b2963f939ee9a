// POSIX only: a relaying listener stands for the murl it relays to. Its exit
// code tells how the relayed murl ended (128 + n for a signal n), the signals
// that ask it to end reach the relayed murl, and a relaying listener killed
// outright leaves no relayed murl behind to hold the agent id.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "fixtures/cli_command.h"
#include "fixtures/cli_path.h"
#include "fixtures/decoded_text.h"
#include "fixtures/plugin_manifest.h"
#include "fixtures/sandbox_home.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

// A sandbox home whose install is a shim: started as a handoff child, it
// writes "<its parent's pid> <its own pid>" to `started`, then ends by the
// signal SHIM_END_BY or with the code SHIM_EXIT when set, or else runs this
// murl (which keeps its pid).
struct relay_home {
    sandbox_home home = make_home();
    fs::path started = home.path() / "started";

    relay_home() {
        write_manifest(home.path(), manifest_for(home.path() / "install"));
        const std::string mark = started.string();
        const fs::path shim = make_file(
            home.path() / "install" / "murl",
            "#!/bin/sh\n"
            "if [ \"${MURL_HANDOFF_CHILD:-}\" = 1 ]; then\n"
            "  echo \"$PPID $$\" > '" +
                mark + ".tmp' && mv '" + mark + ".tmp' '" + mark +
                "'\n"
                "  if [ -n \"${SHIM_END_BY:-}\" ]; then kill -s \"$SHIM_END_BY\" $$; sleep 5; fi\n"
                "  if [ -n \"${SHIM_EXIT:-}\" ]; then exit \"$SHIM_EXIT\"; fi\n"
                "fi\n"
                "exec '" +
                cli_path().string() + "' \"$@\"\n");
        fs::permissions(shim, fs::perms::owner_all, fs::perm_options::add);
    }

    // A listener that relays at once (the guard keeps it from forwarding).
    cli_command listener(int pulse = 30) const {
        cli_command command(home.path());
        command.env("TREL_TRAMPOLINE_GUARD", "1")
            .args({"poll", "bob", "listen", "--pulse-interval", std::to_string(pulse)});
        return command;
    }

    // The relaying listener's pid and the relayed murl's, once it runs.
    std::pair<pid_t, pid_t> wait_for_relay() const {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(started) && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream in(started);
        pid_t parent = 0;
        pid_t child = 0;
        in >> parent >> child;
        // Time for the shim to become murl, which then waits for its pulse.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return {parent, child};
    }
};

TEST(relaying_listener, ends_with_the_relayed_murls_code_or_128_plus_its_signal) {
    struct row {
        const char* variable;
        const char* value;
        int code;
    };
    const row rows[] = {
        {"SHIM_EXIT", "5", 5},
        {"SHIM_END_BY", "TERM", 128 + SIGTERM},
        {"SHIM_END_BY", "KILL", 128 + SIGKILL},
        {"SHIM_END_BY", "SEGV", 128 + SIGSEGV},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.variable) + "=" + r.value);
        const relay_home home;
        const auto out = home.listener().env(r.variable, r.value).capture();
        EXPECT_TRUE(contains(out.standard_error, "HANDOFF:bob target=")) << out.standard_error;
        EXPECT_EQ(out.code, r.code) << out.standard_error;
    }
}

TEST(relaying_listener, passes_on_the_signals_that_ask_it_to_end) {
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(number);
        const relay_home home;
        const cli_command command = home.listener();
        auto listening = std::async(std::launch::async, [&] { return command.capture(); });
        const auto [parent, child] = home.wait_for_relay();
        ASSERT_GT(parent, 0);
        ASSERT_EQ(::kill(parent, number), 0);
        const auto out = listening.get();
        EXPECT_EQ(out.code, 128 + number) << "the relayed murl ended by the same signal\n"
                                          << out.standard_error;
        EXPECT_NE(::kill(child, 0), 0) << "the relayed murl is gone";
    }
}

TEST(relaying_listener, killed_outright_leaves_no_relayed_murl_holding_the_id) {
    // Orphans come to this process, which can then see how they ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const relay_home home;
    const cli_command command = home.listener();
    auto listening = std::async(std::launch::async, [&] { return command.capture(); });
    const auto [parent, child] = home.wait_for_relay();
    ASSERT_GT(child, 0);
    ASSERT_EQ(::kill(parent, SIGKILL), 0);
    EXPECT_EQ(listening.get().code, -SIGKILL);

    int status = 0;
    pid_t reaped = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((reaped = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (reaped != child) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the relayed murl outlived the listener that relayed to it";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    fs::remove(manifest_path(home.home.path()));
    const auto next = cli_command(home.home.path())
                          .args({"poll", "bob", "listen", "--pulse-interval", "1"})
                          .capture();
    EXPECT_EQ(next.code, 3) << next.standard_error;
    EXPECT_FALSE(contains(next.standard_error, "DUPLICATE")) << next.standard_error;
}

}  // namespace
