// No input makes murl hold memory without bound, wait for ever, or read a
// file it was not meant to: poll copies each message through a fixed buffer,
// send reads no more than the limit allows, whoami reads only a small regular
// file, and a relative home names no home. POSIX: the inputs are made with
// the shell, FIFOs, devices and an address-space limit.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/plugin_manifest.h"
#include "fixtures/sandbox_home.h"
#include "fixtures/shell_line.h"
#include "shell_run_posix.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
using namespace shell_run;
namespace fs = std::filesystem;

struct input_row {
    const char* rule;
    const char* input;  // a shell command whose output is send's standard input
    int code;
};

void PrintTo(const input_row& row, std::ostream* out) {
    *out << row.rule;
}

// The rows write the size limit of a message out (64 MiB: 67108864 bytes)
// rather than take it from the code under test, so that a changed limit turns
// them red.
class send_from_standard_input : public testing::TestWithParam<input_row> {};

TEST_P(send_from_standard_input, takes_up_to_the_limit_and_refuses_more_without_reading_on) {
    const sandbox_home home = make_home();
    const std::string line =
        std::string(GetParam().input) + " | " +
        posix_shell_line(cli_command(home.path()).args({"send", "bob"}).process());
    const auto out = run_shell(line);
    EXPECT_EQ(out.code, GetParam().code) << out.standard_error;
    const fs::path inbox = registration_path(home.path(), "bob") / "inbox";
    if (GetParam().code == 0) {
        EXPECT_EQ(messages_in(inbox), 1u);
    } else {
        EXPECT_TRUE(contains(out.standard_error, "larger than the limit of 67108864 bytes"))
            << out.standard_error;
        EXPECT_EQ(messages_in(inbox), 0u) << "a refused message is stored nowhere";
    }
}

INSTANTIATE_TEST_SUITE_P(
    murl, send_from_standard_input,
    testing::Values(input_row{"exactly_the_limit", "head -c 67108864 /dev/zero", 0},
                    input_row{"one_byte_more", "head -c 67108865 /dev/zero", 1},
                    // Never ends: only a reader that stops at the limit ends at all.
                    input_row{"endless", "cat /dev/zero", 1}),
    [](const auto& row) { return std::string(row.param.rule); });

// A file of `bytes` bytes that takes no room on the disk.
void make_sparse_file(const fs::path& path, std::uint64_t bytes) {
    make_file(path, "");
    fs::resize_file(path, bytes);
}

TEST(poll_under_an_address_space_limit, delivers_an_inbox_far_larger_than_the_limit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime reserves more address space than the limit";
#endif
    if (!fs::exists("/usr/bin/prlimit")) {
        GTEST_SKIP() << "prlimit is not installed";
    }
    const sandbox_home home = make_home();
    const fs::path inbox = registration_path(home.path(), "bob") / "inbox";
    constexpr int count = 4;
    constexpr std::uint64_t size = 60ull * 1000 * 1000;
    for (int i = 0; i < count; ++i) {
        make_sparse_file(inbox / ("m" + std::to_string(i) + ".msg"), size);
    }
    // 40 MB of address space for a murl that delivers four messages of 60 MB.
    const fs::path printed = home.path() / "printed";
    platform::process_spec limited =
        cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).process();
    limited.arguments.insert(limited.arguments.begin(),
                             {"--as=40000000", "--", limited.program.string()});
    limited.program = "/usr/bin/prlimit";
    const std::string line = posix_shell_line(limited) + " > " + posix_shell_word(printed.string());
    const auto out = run_shell(line);
    EXPECT_EQ(out.code, 0) << out.standard_error;
    ASSERT_TRUE(fs::exists(printed));
    const std::string header_of_first = "MESSAGE:m0.msg bytes=60000000\n";
    EXPECT_EQ(fs::file_size(printed), count * (header_of_first.size() + size + 1))
        << out.standard_error;
    std::ifstream in(printed, std::ios::binary);
    std::string first(header_of_first.size(), '\0');
    in.read(first.data(), static_cast<std::streamsize>(first.size()));
    EXPECT_EQ(first, header_of_first);
}

// The same with --json, which reads each message twice (to judge it, then to
// write it) and writes it escaped or in base64: both forms stream, and each
// line holds exactly what it should.
TEST(poll_json_under_an_address_space_limit, streams_messages_larger_than_the_limit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime reserves more address space than the limit";
#endif
    if (!fs::exists("/usr/bin/prlimit")) {
        GTEST_SKIP() << "prlimit is not installed";
    }
    const sandbox_home home = make_home();
    const fs::path inbox = registration_path(home.path(), "bob") / "inbox";
    constexpr std::uint64_t size = 50ull * 1000 * 1000;
    {
        make_directories(inbox);
        std::ofstream text(inbox / "a-text.msg", std::ios::binary);
        const std::string block(1000 * 1000, 'a');
        for (std::uint64_t written = 0; written < size; written += block.size()) {
            text << block;
        }
    }
    make_file(inbox / "b-binary.msg", "\xFF");  // not UTF-8
    fs::resize_file(inbox / "b-binary.msg", size);
    // 40 MB of address space for a murl that writes a line of 50 MB and one
    // of 67 MB; only the count of what it wrote leaves the pipe.
    platform::process_spec limited =
        cli_command(home.path())
            .args({"poll", "bob", "listen", "--pulse-interval", "1", "--json"})
            .process();
    limited.arguments.insert(limited.arguments.begin(),
                             {"--as=40000000", "--", limited.program.string()});
    limited.program = "/usr/bin/prlimit";
    const fs::path code = home.path() / "code";
    const std::string line = "{ " + posix_shell_line(limited) + "; echo $? > " +
                             posix_shell_word(code.string()) + "; } | wc -c";
    const auto out = run_shell(line);
    ASSERT_EQ(out.code, 0) << out.standard_error;
    EXPECT_EQ(read_file(code), "0\n") << out.standard_error;
    const auto head = [&](const std::string& name, const char* form) {
        return R"({"type":"message","id":"bob","name":")" + name +
               R"(","sent":null,"sent_ns":null,"bytes":)" + std::to_string(size) + "," + form;
    };
    const std::string tail = R"("nul_filled":0})"
                             "\n";
    const std::uint64_t expected =
        head("a-text.msg", R"("text":")").size() + size +
        std::string(R"(","base64":null,)").size() + tail.size() +
        head("b-binary.msg", R"("text":null,"base64":")").size() + (size + 2) / 3 * 4 + 2 +
        tail.size() +
        std::string(R"({"type":"pulse","id":"bob","outcome":"messages","messages":2,"left":0})"
                    "\n")
            .size();
    EXPECT_EQ(out.standard_output, std::to_string(expected) + "\n") << out.standard_error;
}

struct live_ids_row {
    const char* rule;
    // Makes what stands at `path` in place of the host's file; returns an
    // empty text, or why the row cannot run here.
    std::string (*plant)(const fs::path& path);
    int code;
    const char* said;  // on standard error (code 1) or standard output (code 0)
};

void PrintTo(const live_ids_row& row, std::ostream* out) {
    *out << row.rule;
}

class whoami_with_a_hostile_file : public testing::TestWithParam<live_ids_row> {};

TEST_P(whoami_with_a_hostile_file, ends_at_once_with_the_reason) {
    const sandbox_home home = make_home();
    const fs::path file = home.path() / ".claude" / "LIVE_AGENT_IDS.json";
    fs::remove(file);
    if (const std::string skip = GetParam().plant(file); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const auto out = cli_command(home.path()).args({"whoami"}).capture();
    EXPECT_EQ(out.code, GetParam().code) << out.standard_error;
    EXPECT_TRUE(
        contains(GetParam().code == 0 ? out.standard_output : out.standard_error, GetParam().said))
        << out.standard_error << out.standard_output;
}

INSTANTIATE_TEST_SUITE_P(
    murl, whoami_with_a_hostile_file,
    testing::Values(live_ids_row{"fine",
                                 [](const fs::path& path) {
                                     make_file(path, R"({"ids":["bob"],"last_used":"bob"})");
                                     return std::string();
                                 },
                                 0, "bob\n"},
                    live_ids_row{"fifo",
                                 [](const fs::path& path) {
                                     return ::mkfifo(path.c_str(), 0600) == 0
                                                ? std::string()
                                                : std::string("no FIFO here");
                                 },
                                 1, "not a regular file"},
                    live_ids_row{"link_to_an_endless_device",
                                 [](const fs::path& path) {
                                     fs::create_symlink("/dev/zero", path);
                                     return std::string();
                                 },
                                 1, "not a regular file"},
                    live_ids_row{"directory",
                                 [](const fs::path& path) {
                                     fs::create_directories(path);
                                     return std::string();
                                 },
                                 1, "not a regular file"},
                    live_ids_row{"too_large",
                                 [](const fs::path& path) {
                                     make_sparse_file(path, 1024 * 1024 + 1);
                                     return std::string();
                                 },
                                 1, "larger than the limit of 1048576 bytes"}),
    [](const auto& row) { return std::string(row.param.rule); });

// `spec` with HOME and USERPROFILE set to `home`.
platform::process_spec with_home(platform::process_spec spec, const std::string& home) {
    for (auto& variable : spec.environment) {
        if (variable.name == "HOME" || variable.name == "USERPROFILE") {
            variable.value = home;
        }
    }
    return spec;
}

class command_with_a_relative_home : public testing::TestWithParam<std::vector<std::string>> {};

// HOME="~" from a misquoted env file: a manifest below the working directory
// would otherwise choose the program every murl command runs.
TEST_P(command_with_a_relative_home, never_reads_a_manifest_below_the_working_directory) {
    const sandbox_home work = make_home();
    make_directories(work.path() / "~" / ".claude" / "plugins");
    const fs::path newer = install_newer_cli(work.path() / "~");
    cli_command command(work.path() / "~");
    for (const std::string& word : GetParam()) {
        command.arg(word);
    }
    platform::process_spec spec = with_home(command.process(), "~");
    spec.working_directory = work.path();
    std::error_code error;
    const auto out = handoff_integration::run_captured(spec, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_FALSE(contains(out.standard_error, "HANDOFF")) << out.standard_error;
    EXPECT_FALSE(contains(out.standard_error, path_text(newer))) << out.standard_error;
}

INSTANTIATE_TEST_SUITE_P(
    murl, command_with_a_relative_home,
    testing::Values(std::vector<std::string>{"list"}, std::vector<std::string>{"whoami"},
                    std::vector<std::string>{"send", "bob", "hi"},
                    std::vector<std::string>{"ack", "bob", "a.msg"},
                    std::vector<std::string>{"poll", "bob", "listen", "--pulse-interval", "1"},
                    std::vector<std::string>{"--version"}),
    [](const auto& row) {
        return row.param.front() == "--version" ? "version" : row.param.front();
    });

TEST(whoami_with_a_relative_home, says_the_home_is_not_absolute) {
    const sandbox_home home = make_home();
    std::error_code error;
    const auto out = handoff_integration::run_captured(
        with_home(cli_command(home.path()).args({"whoami"}).process(), "~"), error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(out.code, 1);
    EXPECT_TRUE(contains(out.standard_error, "is not an absolute path")) << out.standard_error;
}

}  // namespace
