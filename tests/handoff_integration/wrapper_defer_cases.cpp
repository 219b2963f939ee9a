// End-to-end cases for a CLI that runs under a wrapper: with a newer install
// pending it defers to the wrapper (exit 2 and the defer tag) instead of
// switching itself; with none it polls as usual.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "cases.h"
#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/sandbox_home.h"
#include "fixtures/temporary_directory.h"

namespace handoff_integration {

const suite_case under_wrapper_env_causes_exit_2_and_defer_tag([] {
    const std::string id = "under-wrap-defer-test";
    // Declared first, made last: the install directory with the copy goes
    // first when the case ends, then the sandbox home.
    std::optional<sandbox_home> home;
    const temporary_directory install_dir = make_temporary_directory();
    copy_cli_into(install_dir.path());
    home.emplace(make_home(manifest_for(install_dir.path())));

    // The guard keeps the CLI from forwarding at start-up, so the pending
    // handoff reaches `poll`, which must defer.
    const cli_output out = cli_command(home->path())
                               .env("MURL_UNDER_WRAPPER", "1")
                               .env("TREL_TRAMPOLINE_GUARD", "1")
                               .args({"poll", id, "listen", "--psyche", "--pulse-interval", "5"})
                               .run_or_fail("failed to run murl poll");
    const std::string& err = out.stderr_text;

    ASSERT_EQ(out.code, 2) << "exit code must be 2 for HANDOFF_DEFER; stderr='" << err
                           << "' stdout='" << out.stdout_text << "'";
    const std::string defer_tag = "HANDOFF_DEFER:" + id;
    if (!contains(err, defer_tag)) {
        FAIL() << "stderr must contain '" << defer_tag << "'; got: " << err;
    }
    const std::string relay_marker = "HANDOFF:" + id + " target=";
    if (contains(err, relay_marker)) {
        FAIL() << "stderr must NOT contain stdio-relay '" << relay_marker << "'; got: " << err;
    }
});

const suite_case under_wrapper_env_without_handoff_polls_normally([] {
    const sandbox_home home = make_home();

    const cli_output out = cli_command(home.path())
                               .env("MURL_UNDER_WRAPPER", "1")
                               .args({"poll", "under-wrap-no-handoff-test", "listen", "--psyche",
                                      "--pulse-interval", "2"})
                               .run_or_fail("failed to run murl poll");

    ASSERT_EQ(out.code, 0) << "without handoff, poll must exit 0 on PULSE_TRIGGER; stderr='"
                           << out.stderr_text << "' stdout='" << out.stdout_text << "'";
    if (!contains(out.stdout_text, "PULSE_TRIGGER")) {
        FAIL() << "stdout must contain PULSE_TRIGGER; got: " << out.stdout_text;
    }
    if (contains(out.stderr_text, "HANDOFF_DEFER:")) {
        FAIL() << "stderr must NOT contain HANDOFF_DEFER when no handoff is pending; got: "
               << out.stderr_text;
    }
});

}  // namespace handoff_integration
