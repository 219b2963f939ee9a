// The bounds of a handoff: an install whose murl leads back to a murl (a shim
// script, two murls that name each other) takes one hop and ends; the
// start-up forward marks its target; a relative install path is no install;
// a listener looks for a newer murl again when its pulse passes empty; a
// manifest that is no regular file, or too large, never stops a command.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/cli_path.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/plugin_manifest.h"
#include "fixtures/sandbox_home.h"
#include "fixtures/temporary_directory.h"
#include "platform/current_executable.h"
#include "platform/process.h"
#include "platform/target_os.h"
#include "run_captured.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

std::size_t count(std::string_view text, std::string_view fixed) {
    std::size_t n = 0;
    for (auto at = text.find(fixed); at != std::string_view::npos;
         at = text.find(fixed, at + fixed.size())) {
        ++n;
    }
    return n;
}

// Writes `dir`/murl: a shell script that names on standard error the handoff
// switches it was started with ("shim guard=<v> child=<v>") and its
// arguments ("shim args: <arguments>"), then runs
// `target` with `home` as the home (when given). It stops a loop itself after
// a few hops ("shim: loop", exit 99), so that a murl that hands off for ever
// fails the test instead of hanging it.
fs::path write_shim(const fs::path& dir, const fs::path& target, const fs::path& home = {}) {
    std::string script =
        "#!/bin/sh\n"
        "echo \"shim guard=${TREL_TRAMPOLINE_GUARD:-} child=${MURL_HANDOFF_CHILD:-}\" >&2\n"
        "echo \"shim args: $*\" >&2\n"
        "n=${SHIM_HOPS:-0}\n"
        "if [ \"$n\" -ge 4 ]; then echo 'shim: loop' >&2; exit 99; fi\n"
        "SHIM_HOPS=$((n + 1)); export SHIM_HOPS\n";
    if (!home.empty()) {
        script += "HOME='" + home.string() + "'; export HOME\n";
    }
    script += "exec '" + target.string() + "' \"$@\"\n";
    fs::path shim = make_file(dir / "murl", script);
    fs::permissions(shim, fs::perms::owner_all, fs::perm_options::add);
    return shim;
}

// A sandbox home whose install directory holds a shim that runs this murl.
fs::path install_shim(const fs::path& home) {
    write_manifest(home, manifest_for(home / "install"));
    return write_shim(home / "install", cli_path());
}

// Two homes whose installs name each other's murl: the manifest of the first
// names a shim that runs a copy of murl in the second home, whose manifest
// names a shim that runs this murl in the first home. Returns the first.
struct murl_cycle {
    sandbox_home first = make_home();
    sandbox_home second = make_home();
    murl_cycle() {
        make_directories(second.path() / "binary");
        const fs::path copy = copy_cli_into(second.path() / "binary");
        write_manifest(first.path(), manifest_for(first.path() / "to-second"));
        write_shim(first.path() / "to-second", copy, second.path());
        write_manifest(second.path(), manifest_for(second.path() / "to-first"));
        write_shim(second.path() / "to-first", cli_path(), first.path());
    }
};

struct timed_output {
    handoff_integration::captured_output out;
    std::chrono::steady_clock::duration took;
};

timed_output timed(const cli_command& command) {
    const auto start = std::chrono::steady_clock::now();
    auto out = command.capture();
    return {std::move(out), std::chrono::steady_clock::now() - start};
}

class handoff_loop : public testing::Test {
protected:
    void SetUp() override {
        if (platform::is_windows) {
            GTEST_SKIP() << "the install is a shell script";
        }
    }
};

// The forward's target sees TREL_TRAMPOLINE_GUARD=1 and therefore runs the
// command itself: one hop, however the install leads back.
TEST_F(handoff_loop, a_shim_install_takes_one_forward_for_an_ordinary_command) {
    const sandbox_home home = make_home();
    install_shim(home.path());
    const murl_cycle cycle;
    struct row {
        const char* rule;
        fs::path home;
        std::vector<std::string_view> command;
    };
    const row rows[] = {
        {"list through a shim", home.path(), {"list"}},
        {"send through a shim", home.path(), {"send", "bob", "hello"}},
        {"list through two murls naming each other", cycle.first.path(), {"list"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.rule);
        cli_command command(r.home);
        for (const auto word : r.command) {
            command.arg(std::string(word));
        }
        const auto out = command.capture();
        EXPECT_EQ(out.code, 0) << out.standard_error;
        EXPECT_EQ(count(out.standard_error, "HANDOFF: trampoline -> "), 1U) << out.standard_error;
        EXPECT_EQ(count(out.standard_error, "shim guard=1 child=\n"), 1U)
            << "the forward's target, and it alone, carries the guard\n"
            << out.standard_error;
        EXPECT_EQ(count(out.standard_error, "shim guard="), 1U) << out.standard_error;
    }
}

// A listener hands its id over at most once: the handoff child listens itself
// whatever the manifest says, and the whole run ends within its pulse.
TEST_F(handoff_loop, a_listener_relays_at_most_once_and_ends_within_its_pulse) {
    const sandbox_home home = make_home();
    install_shim(home.path());
    const murl_cycle cycle;
    for (const fs::path& where : {home.path(), cycle.first.path()}) {
        SCOPED_TRACE(where.string());
        const auto run = timed(cli_command(where).args(
            {"poll", "bob", "listen", "--psyche", "--pulse-interval", "1"}));
        const auto& out = run.out;
        EXPECT_EQ(out.code, 0) << out.standard_error;
        EXPECT_EQ(out.standard_output, "PULSE_TRIGGER\n") << out.standard_error;
        EXPECT_EQ(count(out.standard_error, "HANDOFF:bob target="), 1U) << out.standard_error;
        EXPECT_EQ(count(out.standard_error, "shim guard=1 child=1\n"), 1U)
            << "one relayed process\n"
            << out.standard_error;
        EXPECT_FALSE(contains(out.standard_error, "shim: loop")) << out.standard_error;
        EXPECT_FALSE(contains(out.standard_error, "DUPLICATE")) << out.standard_error;
        EXPECT_LT(run.took, std::chrono::seconds(4)) << "one pulse of 1 s, and start-up";
    }
}

// The relayed listener gets its options rebuilt from what was parsed: no form
// of --setup reaches it (it would archive the inbox it takes over), the others
// in one form.
TEST_F(handoff_loop, a_relay_passes_the_poll_options_on_without_setup) {
    struct row {
        std::vector<std::string_view> command;
        const char* passed;
    };
    const row rows[] = {
        {{"--setup", "--pulse-interval", "1"}, "poll bob listen --pulse-interval 1"},
        {{"--setup=true", "--psyche", "--pulse-interval=1"},
         "poll bob listen --psyche --pulse-interval 1"},
        {{"--pulse-interval", "1", "--setup=1"}, "poll bob listen --pulse-interval 1"},
    };
    for (const row& r : rows) {
        const sandbox_home home = make_home();
        install_shim(home.path());
        cli_command command(home.path());
        command.env("TREL_TRAMPOLINE_GUARD", "1").args({"poll", "bob", "listen"});
        for (const auto word : r.command) {
            command.arg(std::string(word));
        }
        const auto out = command.capture();
        EXPECT_TRUE(contains(out.standard_error, "HANDOFF:bob target=")) << out.standard_error;
        EXPECT_TRUE(contains(out.standard_error, std::string("shim args: ") + r.passed + "\n"))
            << out.standard_error;
    }
}

// A relative install path would name another directory from every working
// directory: even where it names a murl, murl does not follow it.
TEST(murl_start_up, does_not_follow_a_relative_install_path_even_where_it_leads_to_a_murl) {
    const sandbox_home home = make_home();
    install_newer_cli(home.path());
    write_manifest(home.path(), R"({"plugins":{"trel@quarn":[{"installPath":"install"}]}})");
    auto spec = cli_command(home.path()).args({"list"}).process();
    spec.working_directory = home.path();
    ASSERT_TRUE(fs::is_regular_file(spec.working_directory / "install" /
                                    platform::executable_file_name("murl")))
        << "the relative candidate exists from the run's working directory";
    std::error_code error;
    const auto out = handoff_integration::run_captured(spec, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, "No murls.")) << out.standard_error;
    EXPECT_FALSE(contains(out.standard_error, "HANDOFF")) << out.standard_error;
}

// A listener that waited a pulse in vain looks at the manifest again: a murl
// installed meanwhile takes the id over (or, under a wrapper, is deferred to).
TEST(murl_poll, hands_off_to_a_murl_installed_while_it_waited) {
    struct row {
        const char* rule;
        bool under_wrapper;
        platform::exit_code code;
        const char* tag;
    };
    const row rows[] = {
        {"relays", false, 3, "HANDOFF:bob target="},
        {"defers to the wrapper", true, 2, "HANDOFF_DEFER:bob newer="},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.rule);
        const sandbox_home home = make_home();
        cli_command command(home.path());
        if (r.under_wrapper) {
            command.env("MURL_UNDER_WRAPPER", "1");
        }
        command.args({"poll", "bob", "listen", "--pulse-interval", "2"});
        auto listening = std::async(std::launch::async, [&] { return command.capture(); });
        // Installed only once the listener waits, so that its start-up saw none.
        const auto ready = registration_path(home.path(), "bob") / "ready";
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(ready) && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const auto newer = install_newer_cli(home.path());
        const auto out = listening.get();
        EXPECT_EQ(out.code, r.code) << out.standard_error;
        EXPECT_TRUE(contains(out.standard_error, r.tag + newer.string())) << out.standard_error;
        EXPECT_FALSE(contains(out.standard_error, "trampoline")) << out.standard_error;
    }
}

// A manifest murl cannot use as one means no newer murl, said in one line;
// the command runs all the same, and at once.
TEST(murl_start_up, runs_the_command_despite_a_manifest_that_is_no_usable_file) {
    struct row {
        const char* rule;
        std::function<void(const fs::path& manifest, const fs::path& newer_dir)> make;
        const char* why;
        bool posix_only;
    };
    const row rows[] = {
        {"a directory", [](const fs::path& m, const fs::path&) { fs::create_directory(m); },
         "not a regular file", false},
        {"a FIFO, which no one writes",
         [](const fs::path& m, const fs::path&) {
             // Run without a shell: the path is an argument, never command text.
             std::error_code error;
             const auto made = handoff_integration::run_captured({.program = "/usr/bin/mkfifo",
                                                                  .arguments = {m.string()},
                                                                  .environment = {},
                                                                  .working_directory = {}},
                                                                 error);
             ASSERT_FALSE(error) << error.message();
             ASSERT_EQ(made.code, 0) << made.standard_error;
         },
         "not a regular file", true},
        {"a link to an endless device",
         [](const fs::path& m, const fs::path&) { fs::create_symlink("/dev/zero", m); },
         "not a regular file", true},
        // Valid, and naming a newer murl: only the limit keeps murl from it.
        {"a manifest past the limit",
         [](const fs::path& m, const fs::path& newer_dir) {
             write_file(m, std::string(2 << 20, ' ') + manifest_for(newer_dir));
         },
         "larger than the limit of 1048576 bytes", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.rule);
        if (r.posix_only && platform::is_windows) {
            continue;
        }
        const sandbox_home home = make_home();
        const fs::path newer = install_newer_cli(home.path());
        const fs::path manifest = manifest_path(home.path());
        fs::remove(manifest);
        r.make(manifest, newer.parent_path());
        for (const char* command : {"--version", "list"}) {
            SCOPED_TRACE(command);
            const auto run = timed(cli_command(home.path()).arg(command));
            const auto& out = run.out;
            EXPECT_EQ(out.code, 0) << out.standard_error;
            const std::string said =
                "murl: plugin manifest " + manifest.string() + ": " + r.why + "; no handoff\n";
            EXPECT_EQ(out.standard_error.substr(0, said.size()), said) << out.standard_error;
            EXPECT_EQ(count(out.standard_error, "plugin manifest"), 1U) << out.standard_error;
            EXPECT_FALSE(contains(out.standard_error, "HANDOFF")) << out.standard_error;
            EXPECT_LT(run.took, std::chrono::seconds(3));
        }
    }
}

}  // namespace
