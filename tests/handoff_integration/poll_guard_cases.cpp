// End-to-end cases about the handoff child, the CLI a handing-off listener
// starts while it still runs: it must get past the duplicate-listener guard
// and must leave the listener's inbox alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "cases.h"
#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"

namespace handoff_integration {
namespace {

// An entry under `path`, of whatever kind; the contents are not looked at.
bool entry_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

const suite_case handoff_child_env_bypasses_duplicate_guard([] {
    // The control run proves that the guard sees the seeded listener at all;
    // without it a CLI with no guard would pass the fix run.
    const sandbox_home home_a = make_home();
    seed_listener(home_a.path(), "dup-bypass-test");

    const cli_output control =
        cli_command(home_a.path())
            .args({"poll", "dup-bypass-test", "listen", "--pulse-interval", "2"})
            .run_or_fail("failed to run control murl poll");
    if (!contains(control.stderr_text, "DUPLICATE:")) {
        FAIL() << "control run must emit DUPLICATE (validates guard works); got: "
               << control.stderr_text;
    }
    ASSERT_EQ(control.code, 1) << "control run must exit 1 on DUPLICATE";

    const sandbox_home home_b = make_home();
    seed_listener(home_b.path(), "dup-bypass-test");

    const cli_output fix = cli_command(home_b.path())
                               .env("MURL_HANDOFF_CHILD", "1")
                               .args({"poll", "dup-bypass-test", "listen", "--pulse-interval", "2"})
                               .run_or_fail("failed to run fix murl poll");
    if (contains(fix.stderr_text, "DUPLICATE:")) {
        FAIL() << "with MURL_HANDOFF_CHILD=1, DUPLICATE must NOT appear; got: " << fix.stderr_text;
    }
    ASSERT_NE(fix.code, 1) << "with bypass, exit must not be 1 (DUPLICATE); got code=" << fix.code
                           << " stderr=" << fix.stderr_text;
});

const suite_case handoff_child_does_not_wipe_inbox([] {
    const sandbox_home home = make_home();
    const std::filesystem::path inbox = seed_listener(home.path(), "inbox-preserve-test") / "inbox";
    write_file(inbox / "foo.msg", "hello from foo");
    write_file(inbox / "bar.msg", "hello from bar");

    const cli_output out =
        cli_command(home.path())
            .env("MURL_HANDOFF_CHILD", "1")
            .args({"poll", "inbox-preserve-test", "listen", "--pulse-interval", "2"})
            .run_or_fail("failed to run murl poll");
    ASSERT_NE(out.code, 1) << "exit code must not be 1 \u2014 bypass may have failed; stderr: "
                           << out.stderr_text;

    if (!entry_exists(inbox / "foo.msg")) {
        FAIL() << "inbox/foo.msg must survive handoff child spawn (no --setup in argv)";
    }
    if (!entry_exists(inbox / "bar.msg")) {
        FAIL() << "inbox/bar.msg must survive handoff child spawn (no --setup in argv)";
    }
});

}  // namespace handoff_integration
