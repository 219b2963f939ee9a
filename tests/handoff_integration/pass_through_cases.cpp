// End-to-end cases in which the plugin manifest offers no usable newer
// install: the CLI must run `murl list` itself, exit 0, and print no handoff
// text on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "cases.h"
#include "fixtures/cli_command.h"
#include "fixtures/cli_path.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/sandbox_home.h"
#include "platform/ascii.h"
#include "platform/target_os.h"

namespace handoff_integration {
namespace {

// File names compare as the platform's file system does: on Windows without
// regard to the case of ASCII letters.
bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (!platform::is_windows) {
        return a == b;
    }
    return std::ranges::equal(a.native(), b.native(), [](auto x, auto y) {
        return platform::ascii_upper(x) == platform::ascii_upper(y);
    });
}

}  // namespace

const suite_case handoff_none_when_manifest_missing_passes_through([] {
    const sandbox_home home = make_home();

    const cli_output out =
        cli_command(home.path()).arg("list").run_or_fail("failed to run murl list");
    ASSERT_EQ(out.code, 0) << printed_streams(out);
    const std::string& err = out.stderr_text;

    if (contains(err, "trampoline")) {
        FAIL() << "no trampoline output expected with missing manifest, got: " << err;
    }
    if (contains(err, "HANDOFF:")) {
        FAIL() << "no HANDOFF marker expected with missing manifest, got: " << err;
    }
    if (!contains(err, "No murls.")) {
        FAIL() << "expected 'No murls.' in stderr, got: " << err;
    }
});

const suite_case handoff_none_when_manifest_malformed_passes_through([] {
    const sandbox_home home = make_home("NOT JSON");

    const cli_output out =
        cli_command(home.path()).arg("list").run_or_fail("failed to run murl list");
    ASSERT_EQ(out.code, 0) << printed_streams(out);
    const std::string& err = out.stderr_text;

    if (contains(err, "trampoline")) {
        FAIL() << "malformed manifest must not produce trampoline output, got: " << err;
    }
    if (contains(err, "HANDOFF:")) {
        FAIL() << "no HANDOFF marker expected with malformed manifest, got: " << err;
    }
});

const suite_case handoff_none_when_trel_quarn_missing([] {
    const sandbox_home home =
        make_home(R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})");

    const cli_output out =
        cli_command(home.path()).arg("list").run_or_fail("failed to run murl list");
    ASSERT_EQ(out.code, 0) << printed_streams(out);
    const std::string& err = out.stderr_text;

    if (contains(err, "HANDOFF:")) {
        FAIL() << "no HANDOFF marker expected with missing trel@quarn, got: " << err;
    }
});

const suite_case handoff_none_when_installpath_has_no_binary([] {
    const sandbox_home home = make_home();
    const std::filesystem::path install_dir = home.path() / "empty_install_dir";
    make_directories(install_dir);
    write_manifest(home.path(), manifest_for(install_dir));

    const cli_output out =
        cli_command(home.path()).arg("list").run_or_fail("failed to run murl list");
    ASSERT_EQ(out.code, 0) << printed_streams(out);
    const std::string& err = out.stderr_text;

    if (contains(err, "HANDOFF:")) {
        FAIL() << "no HANDOFF marker expected when installPath has no "
               << path_text(installed_cli_file_name()) << ", got: " << err;
    }
});

const suite_case handoff_none_when_installpath_points_to_same_binary([] {
    const sandbox_home home = make_home();
    const std::filesystem::path install_dir = cli_path().parent_path();
    // The CLI looks for its fixed file name there: a binary under test named
    // otherwise would find nothing and pass without testing anything.
    const std::filesystem::path& name = installed_cli_file_name();
    std::error_code error;
    if (!same_file_name(cli_file_name(), name) ||
        !std::filesystem::exists(std::filesystem::status(install_dir / name, error))) {
        FAIL() << "expected " << path_text(name) << " in install_dir for this test";
    }
    write_manifest(home.path(), manifest_for(install_dir));

    const cli_output out =
        cli_command(home.path()).arg("list").run_or_fail("failed to run murl list");
    ASSERT_EQ(out.code, 0) << printed_streams(out);
    const std::string& err = out.stderr_text;

    // Other handoff text is allowed here; only an actual forward is wrong.
    if (contains(err, "HANDOFF: trampoline ->")) {
        FAIL() << "HANDOFF marker must not appear when target == current_exe, got: " << err;
    }
});

}  // namespace handoff_integration
