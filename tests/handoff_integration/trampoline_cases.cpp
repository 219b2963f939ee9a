// End-to-end cases with a real newer install: a byte copy of the CLI binary
// in a directory of its own, named by the plugin manifest. Without the guard
// the CLI must forward to the copy; with it, it must not forward at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cases.h"
#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/sandbox_home.h"
#include "fixtures/temporary_directory.h"

namespace handoff_integration {
namespace {

// A sandbox home whose manifest names an install directory holding a copy of
// the CLI binary under test.
struct staged_install {
    sandbox_home home = make_home();
    temporary_directory install_dir = make_temporary_directory();
    std::filesystem::path binary_b = copy_cli_into(install_dir.path());

    staged_install() { write_manifest(home.path(), manifest_for(install_dir.path())); }
};

}  // namespace

const suite_case trampoline_forwards_to_new_binary([] {
    const staged_install staged;

    const cli_output out =
        cli_command(staged.home.path()).arg("whoami").run_or_fail("failed to run murl whoami");
    const std::string& err = out.stderr_text;
    const std::string& std_out = out.stdout_text;

    if (!contains(err, "HANDOFF: trampoline ->")) {
        FAIL() << "expected 'HANDOFF: trampoline ->' marker proving exec happened; got stderr='"
               << err << "' stdout='" << std_out << "'";
    }
    // The file name alone will do: the CLI may spell the directory differently
    // (a short name, a long-path prefix).
    if (!contains(err, path_text(staged.binary_b.filename())) &&
        !contains(err, path_text(staged.binary_b.parent_path()))) {
        FAIL() << "HANDOFF marker should reference binary_b's path; got stderr='" << err << "'";
    }
    if (contains(err, "trampoline exec failed")) {
        FAIL() << "trampoline should succeed, stderr: " << err;
    }
    if (contains(err, "trampoline spawn failed")) {
        FAIL() << "trampoline should succeed, stderr: " << err;
    }
    if (out.code != 0 && out.code != 1) {
        FAIL() << "exit code " << out.code << " unexpected; stderr: " << err
               << "; stdout: " << std_out;
    }
});

const suite_case trampoline_guard_breaks_infinite_loop([] {
    const staged_install staged;

    const cli_output out = cli_command(staged.home.path())
                               .env("TREL_TRAMPOLINE_GUARD", "1")
                               .arg("--help")
                               .run_or_fail("failed to run murl --help");
    const std::string& err = out.stderr_text;
    const std::string& std_out = out.stdout_text;
    const std::string either_stream = std_out + "\n" + err;

    ASSERT_EQ(out.code, 0) << printed_streams(out);
    if (!contains(either_stream, "Vozazud murl messaging")) {
        FAIL() << "expected help banner, got stdout='" << std_out << "' stderr='" << err << "'";
    }
    if (contains(err, "HANDOFF: trampoline ->")) {
        FAIL() << "HANDOFF marker must not appear when guard is set, got stderr: " << err;
    }
    if (contains(err, "trampoline")) {
        FAIL() << "trampoline should be guarded, got stderr: " << err;
    }
});

}  // namespace handoff_integration
