// Handing over to a newer murl installed through the host's plugin: at
// start-up, in poll by relay, and in poll under a wrapper by deferring.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/cli_command.h"
#include "fixtures/cli_path.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/plugin_manifest.h"
#include "fixtures/sandbox_home.h"
#include "murl/handoff_steps.h"
#include "platform/target_os.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;

// Runs murl as a child process in a fresh sandbox home and judges it by exit code, its two output
// streams and the files it leaves. Most tests first put a newer murl or a hand-written manifest
// into that home, then run one command. With no switch set, the start-up forward comes first, so
// the tests of poll's own handoff set TREL_TRAMPOLINE_GUARD to get past it. The "HANDOFF" lines on
// standard error tell which route was taken: "trampoline ->" at start-up, "target=" for a relay,
// "HANDOFF_DEFER:" for deferring to a wrapper. The last test calls the argument builder directly,
// without a process.
TEST(murl_start_up, forwards_the_command_line_to_a_newer_murl) {
    const sandbox_home home = make_home();
    const auto newer = install_newer_cli(home.path());
    const auto out = cli_command(home.path()).args({"list"}).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, "HANDOFF: trampoline -> " + newer.string()))
        << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, "No murls.")) << "the newer murl ran the command";
    EXPECT_FALSE(contains(out.standard_error, "failed")) << out.standard_error;
}

TEST(murl_start_up, ends_with_the_exit_code_of_the_newer_murl) {
    const sandbox_home home = make_home();
    install_newer_cli(home.path());
    // The slashes make the id one that murl refuses, which gives a code other than 0 or 1.
    // Together with the trampoline line, 64 shows that the newer murl's own code came back through
    // the forward.
    const auto out = cli_command(home.path()).args({"poll", "not/an/id", "listen"}).capture();
    EXPECT_TRUE(contains(out.standard_error, "HANDOFF: trampoline -> ")) << out.standard_error;
    EXPECT_EQ(out.code, 64) << out.standard_error;
}

TEST(murl_start_up, the_forwarded_run_does_not_forward_again) {
    const sandbox_home home = make_home();
    install_newer_cli(home.path());
    const auto out = cli_command(home.path()).args({"list"}).capture();
    const auto first = out.standard_error.find("HANDOFF: trampoline");
    // This must stop the test: with no first match, `first + 1` would wrap from npos to 0 and the
    // next search would start over and pass for the wrong reason.
    ASSERT_NE(first, std::string::npos) << out.standard_error;
    // Searching from one past the first match skips that match, so only a second trampoline line
    // can be found.
    EXPECT_EQ(out.standard_error.find("HANDOFF: trampoline", first + 1), std::string::npos)
        << out.standard_error;
}

// A switch that keeps murl from forwarding to the newer murl installed beside
// it: murl runs the command itself, and says nothing of a trampoline.
struct no_forward_row {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must differ from row to row.
    const char* name;
    const char* variable;
    const char* command;
    const char* shown;  // what murl's own run of the command prints
    // Picks the stream to search: the help text goes to standard output, the notice of an empty
    // list to standard error.
    bool shown_on_stdout;
};

class no_forward_switch : public testing::TestWithParam<no_forward_row> {};

TEST_P(no_forward_switch, keeps_murl_from_forwarding_and_from_saying_so) {
    const no_forward_row& row = GetParam();
    const sandbox_home home = make_home();
    install_newer_cli(home.path());
    const auto out = cli_command(home.path()).env(row.variable, "1").args({row.command}).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_TRUE(contains(row.shown_on_stdout ? out.standard_output : out.standard_error, row.shown))
        << out.standard_output << out.standard_error;
    // Both streams are joined, so the word fails the test wherever it is printed.
    EXPECT_FALSE(contains(out.standard_output + out.standard_error, "trampoline"))
        << out.standard_error;
}

// Each row sets one variable to "1" and leaves the other alone, so each switch has to work by
// itself. The second row, for example, runs `list` with only MURL_UNDER_WRAPPER set and looks for
// "No murls." on standard error.
INSTANTIATE_TEST_SUITE_P(murl_start_up, no_forward_switch,
                         testing::Values(no_forward_row{"the_guard", "TREL_TRAMPOLINE_GUARD",
                                                        "--help", "Vozazud murl messaging", true},
                                         no_forward_row{"under_a_wrapper", "MURL_UNDER_WRAPPER",
                                                        "list", "No murls.", false}),
                         [](const testing::TestParamInfo<no_forward_row>& row) {
                             return row.param.name;
                         });

TEST(murl_start_up, a_manifest_naming_this_murl_offers_no_newer_one) {
    const sandbox_home home = make_home();
    // The manifest points at the directory of the very program under test, so the candidate it
    // leads to is the running murl. Forwarding there would only start the same program again.
    write_manifest(home.path(), manifest_for(cli_path().parent_path()));
    const auto out = cli_command(home.path()).args({"list"}).capture();
    EXPECT_EQ(out.code, 0);
    EXPECT_FALSE(contains(out.standard_error, "HANDOFF:")) << out.standard_error;
}

// A manifest that cannot be parsed counts as no newer murl: the command still ends with 0 and
// nothing about a handoff is printed.
TEST(murl_start_up, a_manifest_that_is_not_json_offers_no_newer_one) {
    const sandbox_home home = make_home();
    write_manifest(home.path(), "NOT JSON");
    const auto out = cli_command(home.path()).args({"list"}).capture();
    EXPECT_EQ(out.code, 0);
    EXPECT_FALSE(contains(out.standard_error, "HANDOFF:")) << out.standard_error;
    EXPECT_FALSE(contains(out.standard_error, "trampoline")) << out.standard_error;
}

// With a wrapper around it, poll does not start the newer murl. It prints HANDOFF_DEFER with the
// id and ends with 2, leaving the next step to the wrapper.
TEST(murl_poll, under_a_wrapper_defers_to_it_with_2) {
    const sandbox_home home = make_home();
    install_newer_cli(home.path());
    const auto out =
        cli_command(home.path())
            .env("MURL_UNDER_WRAPPER", "1")
            .env("TREL_TRAMPOLINE_GUARD", "1")
            .args({"poll", "under-wrap-defer-test", "listen", "--psyche", "--pulse-interval", "1"})
            .capture();
    EXPECT_EQ(out.code, 2) << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, "HANDOFF_DEFER:under-wrap-defer-test"))
        << out.standard_error;
    // The relay's line must be absent. The deferral line cannot match by accident, since
    // "HANDOFF_DEFER:" does not contain "HANDOFF:".
    EXPECT_FALSE(contains(out.standard_error, "HANDOFF:under-wrap-defer-test target="))
        << out.standard_error;
    EXPECT_FALSE(std::filesystem::exists(registration_path(home.path(), "under-wrap-defer-test") /
                                         "info.json"))
        << "deferred before it registered";
}

// The wrapper variable alone changes nothing in poll: exit code 2 needs a newer murl to defer to.
// Here the one-second pulse runs out and, with --psyche, prints PULSE_TRIGGER and ends with 0.
TEST(murl_poll, under_a_wrapper_without_a_newer_murl_polls_as_usual) {
    const sandbox_home home = make_home();
    const auto out = cli_command(home.path())
                         .env("MURL_UNDER_WRAPPER", "1")
                         .args({"poll", "bob", "listen", "--psyche", "--pulse-interval", "1"})
                         .capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_EQ(out.standard_output, "PULSE_TRIGGER\n");
    EXPECT_FALSE(contains(out.standard_error, "HANDOFF_DEFER:")) << out.standard_error;
}

// The guard stops the start-up forward but not poll's own relay, so this run reaches the relay
// inside poll.
TEST(murl_poll, relays_to_a_newer_murl_that_listens_in_its_place) {
    const sandbox_home home = make_home();
    const auto newer = install_newer_cli(home.path());
    const auto out = cli_command(home.path())
                         .env("TREL_TRAMPOLINE_GUARD", "1")
                         .args({"poll", "bob", "listen", "--psyche", "--pulse-interval", "1"})
                         .capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, "HANDOFF:bob target=" + newer.string()))
        << out.standard_error;
    // The whole output is compared, so a second PULSE_TRIGGER, as from both murls listening in
    // turn, would fail here.
    EXPECT_EQ(out.standard_output, "PULSE_TRIGGER\n") << "the newer murl listened once";
    EXPECT_FALSE(contains(out.standard_error, "DUPLICATE:")) << out.standard_error;
    // Once the relayed poll has ended, no ready file may remain in bob's registration.
    EXPECT_FALSE(std::filesystem::exists(registration_path(home.path(), "bob") / "ready"));
}

// The relay comes before the inbox is read: a message already waiting is the
// newer murl's to print.
TEST(murl_poll, relays_before_reading_the_inbox) {
    const sandbox_home home = make_home();
    const auto newer = install_newer_cli(home.path());
    // The guard is set here too, so this murl stores the message itself and the relay under test
    // is the only handoff.
    const auto sent = cli_command(home.path())
                          .env("TREL_TRAMPOLINE_GUARD", "1")
                          .args({"send", "bob", "waiting"})
                          .capture();
    ASSERT_EQ(sent.code, 0) << sent.standard_error;
    const auto out = cli_command(home.path())
                         .env("TREL_TRAMPOLINE_GUARD", "1")
                         .args({"poll", "bob", "listen", "--pulse-interval", "1"})
                         .capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, "HANDOFF:bob target=" + newer.string()))
        << out.standard_error;
    // The leading newline asks for the message at the start of a line, after earlier output, and
    // not merely somewhere in the text.
    EXPECT_TRUE(contains(out.standard_output, "\nwaiting")) << out.standard_output;
}

class forwarded_argument : public testing::TestWithParam<std::string> {};

// `send` stores its one text argument byte for byte, so the message shows
// exactly what argument the newer murl received.
TEST_P(forwarded_argument, reaches_the_newer_murl_unchanged) {
    const sandbox_home home = make_home();
    install_newer_cli(home.path());
    const auto out = cli_command(home.path()).args({"send", "bob", GetParam()}).capture();
    ASSERT_EQ(out.code, 0) << out.standard_error;
    // Without this check the test could pass with no forward at all, because this murl's own
    // `send` would store the same bytes.
    ASSERT_TRUE(contains(out.standard_error, "HANDOFF: trampoline -> ")) << out.standard_error;
    const auto inbox = registration_path(home.path(), "bob") / "inbox";
    // Takes the first entry of the directory. The home is new and one message was sent, so there
    // is just one, and the successful exit asserted above is what makes an entry to dereference
    // likely.
    const auto message = std::filesystem::directory_iterator(inbox)->path();
    EXPECT_EQ(read_file(message), GetParam());
}

// The awkward values are those that quoting can spoil. Windows hands a child one command-line
// string, so an empty argument needs quotes around it, and backslashes before a quote must be
// doubled: two backslashes and a quote are written as five backslashes and a quote.
INSTANTIATE_TEST_SUITE_P(murl, forwarded_argument,
                         testing::Values("plain", "two words", "", " ", "quote\"inside",
                                         "\"quoted\"", "trailing backslash\\",
                                         "backslashes\\\\\"quote", "tab\tand\nline",
                                         "non-ASCII \xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xAC"));

TEST(murl_start_up, a_newer_murl_that_cannot_start_leaves_the_command_to_this_one) {
    const sandbox_home home = make_home();
    const auto copy = install_newer_cli(home.path());
    // Not a program, and not executable: the start-up forward fails at once.
    std::filesystem::remove(copy);
    // The old file is removed before this write because overwriting it in place would keep its
    // execute permission on POSIX.
    write_file(copy, "not a program");
    const auto out = cli_command(home.path()).args({"list"}).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    // The trampoline line is printed before the attempt, so it appears even though the start
    // fails; the failure line and this murl's own "No murls." go to the same stream.
    EXPECT_TRUE(contains(out.standard_error, "HANDOFF: trampoline -> ")) << out.standard_error;
    // POSIX replaces the process; Windows starts the newer murl beside it.
    EXPECT_TRUE(contains(out.standard_error, platform::is_windows ? "trampoline spawn failed: "
                                                                  : "trampoline exec failed: "))
        << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, "No murls.")) << out.standard_error;
}

struct odd_manifest {
    const char* name;
    // A std::string and not a literal, because some rows build their text at run time.
    std::string text;
};

class odd_manifest_passes_through : public testing::TestWithParam<odd_manifest> {};

TEST_P(odd_manifest_passes_through, and_murl_runs_the_command_itself) {
    const sandbox_home home = make_home();
    install_newer_cli(home.path());  // a newer murl is there, but the manifest cannot name it
    // Has to come after install_newer_cli, so that the odd text is the manifest murl finds.
    write_manifest(home.path(), GetParam().text);
    const auto out = cli_command(home.path()).args({"list"}).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, "No murls.")) << out.standard_error;
    EXPECT_FALSE(contains(out.standard_error, "HANDOFF:")) << out.standard_error;
    EXPECT_FALSE(contains(out.standard_error, "trampoline")) << out.standard_error;
}

// Gives balanced brackets, so nested(3) is "[[[]]]". The result is well-formed JSON at any depth
// above zero, and only its depth can trouble a parser.
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Each row spoils one thing. "huge" is well-formed but carries 16 << 20 = 16777216 bytes of
// padding; "not_utf8" has bytes that never occur in UTF-8; "trailing_garbage" is a whole object
// followed by an x; "install_path_relative" parses, but its path is not absolute.
INSTANTIATE_TEST_SUITE_P(
    murl, odd_manifest_passes_through,
    testing::Values(
        odd_manifest{"empty", ""}, odd_manifest{"blank", " \n\t"},
        odd_manifest{"huge", R"({"pad":")" + std::string(16 << 20, 'x') + R"(","plugins":{}})"},
        odd_manifest{"not_utf8",
                     "{\"plugins\":{\"trel@quarn\":[{\"installPath\":\"/tmp/\xFF\xFE\"}]}}"},
        odd_manifest{"deeply_nested", R"({"plugins":{"trel@quarn":)" + nested(100000) + "}}"},
        odd_manifest{"trailing_garbage",
                     R"({"plugins":{"trel@quarn":[{"installPath":"/tmp"}]}} x)"},
        odd_manifest{"install_path_relative",
                     R"({"plugins":{"trel@quarn":[{"installPath":"install"}]}})"}),
    [](const testing::TestParamInfo<odd_manifest>& row) { return row.param.name; });

// The child's command line is rebuilt from the parsed options, not copied from the original one,
// so each option the newer murl should receive must be written out by the builder.
TEST(handoff_child_arguments, are_made_from_the_poll_options_and_never_carry_setup) {
    using arguments = std::vector<std::string>;
    struct row {
        murl::poll_options options;
        arguments expected;
    };
    // The first row has setup on and psyche off, and expects neither flag: just the id, the mode
    // and "--pulse-interval" "30". The interval is passed in every row, while --psyche and --json
    // appear only where their option is true. Order counts, since whole vectors are compared.
    const row rows[] = {
        {{.id = "bob", .mode = "listen", .psyche = false, .pulse_seconds = 30, .setup = true},
         arguments{"poll", "bob", "listen", "--pulse-interval", "30"}},
        {{.id = "a.b-c", .mode = "listen", .psyche = true, .pulse_seconds = 2, .setup = false},
         arguments{"poll", "a.b-c", "listen", "--psyche", "--pulse-interval", "2"}},
        {{.id = "bob",
          .mode = "listen",
          .psyche = false,
          .pulse_seconds = 5,
          .setup = true,
          .json = true},
         arguments{"poll", "bob", "listen", "--pulse-interval", "5", "--json"}},
    };
    for (const row& r : rows) {
        EXPECT_EQ(murl::handoff_child_arguments(r.options), r.expected);
    }
}

}  // namespace
