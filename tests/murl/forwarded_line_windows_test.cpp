// Windows only: a newer murl is started only with a command line the system
// passes on whole, at most 32,767 UTF-16 units with its final NUL. Past it,
// Windows refuses to start the program and wine starts it with the line cut
// short (a message arrived cut, with exit code 0): murl then runs the command
// itself and says why in one line.
#include <gtest/gtest.h>

#include <cstddef>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "fixtures/cli_command.h"
#include "fixtures/cli_path.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/plugin_manifest.h"
#include "fixtures/sandbox_home.h"
#include "murl/commands.h"
#include "murl/handoff_steps.h"
#include "platform/windows/wide_text.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;

constexpr std::size_t limit = 32767;  // UTF-16 units, the final NUL included

std::size_t lines_in(const std::string& text) {
    std::size_t lines = 0;
    for (const char c : text) {
        lines += c == '\n';
    }
    return lines;
}

// The newer murl that murl forwards to from `home`, as it names it.
std::wstring forward_target(const std::filesystem::path& home) {
    const auto probe = cli_command(home).args({"--version"}).capture();
    const std::string marker = "HANDOFF: trampoline -> ";
    const auto at = probe.standard_error.find(marker);
    if (at == std::string::npos) {
        ADD_FAILURE() << "murl did not forward: " << probe.standard_error;
        return {};
    }
    const auto start = at + marker.size();
    const auto end = probe.standard_error.find('\n', start);
    return platform::windows::to_wide(probe.standard_error.substr(start, end - start)).value();
}

// The line that starts `program` with `send bob <text>`, its NUL included.
std::size_t send_line_length(const std::wstring& program, std::size_t text) {
    return 1 + program.size() + 1 + std::wstring(L" send bob ").size() + text + 1;
}

TEST(murl_start_up, forwards_a_command_line_up_to_the_limit_and_runs_a_longer_one_itself) {
    struct row {
        const char* name;
        std::size_t length;  // of the forwarded line, its final NUL included
        bool forwarded;
    };
    const row rows[] = {
        {"at the limit", limit, true},
        {"one unit past it", limit + 1, false},
        {"past it by more", limit + 40, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The murl started here gets the same words under a shorter path, so
        // that its own line fits where the one it would forward does not.
        const sandbox_home home = make_home();
        seed_listener(home.path(), "bob", unused_pid);  // so that the send has nothing to remark
        const auto install = home.path() / "install" / std::string(60, 'i');
        make_directories(install);
        copy_cli_into(install);
        write_manifest(home.path(), manifest_for(install));
        const std::wstring newer = forward_target(home.path());
        ASSERT_FALSE(newer.empty());
        const std::string text(r.length - send_line_length(newer, 0), 'x');
        ASSERT_LE(send_line_length(cli_path().wstring(), text.size()), limit)
            << "the murl under test has a path too long for this test";

        const auto out = cli_command(home.path()).args({"send", "bob", text}).capture();
        ASSERT_EQ(out.code, 0) << out.standard_error;
        ASSERT_TRUE(out.standard_output.ends_with(".msg\n")) << out.standard_output;
        const std::string name = out.standard_output.substr(0, out.standard_output.size() - 1);
        const std::string stored =
            read_file(registration_path(home.path(), "bob") / "inbox" / name);
        EXPECT_EQ(stored.size(), text.size()) << "the message arrived cut short";
        EXPECT_TRUE(stored == text);

        const std::string& said = out.standard_error;
        EXPECT_EQ(lines_in(said), 1u) << said;
        if (r.forwarded) {
            EXPECT_TRUE(said.starts_with("HANDOFF: trampoline -> ")) << said;
        } else {
            EXPECT_FALSE(contains(said, "HANDOFF")) << said;
            EXPECT_TRUE(said.starts_with("murl: trampoline to ")) << said;
            EXPECT_TRUE(contains(said, ": its command line would be " + std::to_string(r.length) +
                                           " UTF-16 units with the final NUL, more than the 32767 "
                                           "a program can be started with; running this murl "
                                           "instead\n"))
                << said;
        }
    }
}

// The relay's line holds fixed words and the newer murl's path; only a path
// of tens of thousands of units takes it past the limit. The check comes
// before anything is started, so no such path need exist.
TEST(murl_relay, listens_itself_rather_than_relay_past_the_limit) {
    murl::poll_options options;
    options.id = "bob";
    options.mode = "listen";
    const std::filesystem::path newer = L"C:\\" + std::wstring(40000, L'd') + L"\\murl.exe";

    std::ostringstream said;
    std::streambuf* const standard_error = std::cerr.rdbuf(said.rdbuf());
    const std::optional<int> code = murl::relay_to_newer(options, newer);
    std::cerr.rdbuf(standard_error);

    // The line names a path of 40,000 units: a failure shows its start.
    const std::string text = said.str();
    const std::string shown = text.substr(0, 200);
    EXPECT_FALSE(code.has_value()) << *code;
    EXPECT_EQ(lines_in(text), 1u) << shown;
    EXPECT_FALSE(contains(text, "HANDOFF")) << shown;
    EXPECT_TRUE(text.starts_with("murl: handing bob over to C:\\ddd")) << shown;
    EXPECT_TRUE(contains(text, ": its command line would be 400"));
    EXPECT_TRUE(
        text.ends_with(" UTF-16 units with the final NUL, more than the 32767 a program "
                       "can be started with; listening here instead\n"))
        << text.substr(text.size() - std::min<std::size_t>(text.size(), 200));
}

}  // namespace
