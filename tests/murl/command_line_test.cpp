// murl's command line as a user meets it: what it takes as message text, how
// it refuses what it cannot use, and what it says while doing so. Each table
// runs the built murl in a throw-away home.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "platform/process.h"
#include "platform/target_os.h"
#include "run_captured.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;

// Tested with a plain `if`, not the preprocessor, so the POSIX-only bodies below still compile on
// Windows and their tests show up there as skipped instead of vanishing.
constexpr bool on_windows = platform::is_windows;

// Adds the words one by one because the tables hold them in vectors built at run time. An empty
// word stays an argument of its own, which the send row with blanks and tabs counts on. Nothing
// has run yet when this returns: the caller captures the command or hands it to
// capture_with_standard_output_to.
cli_command with_args(const sandbox_home& home, const std::vector<std::string>& arguments) {
    cli_command command(home.path());
    for (const std::string& argument : arguments) {
        command.arg(argument);
    }
    return command;
}

// Runs `command` to its end with standard output going to `file` (such as
// /dev/full) and standard error captured. Goes through /bin/sh, which opens
// the file: POSIX only.
handoff_integration::captured_output capture_with_standard_output_to(
    const cli_command& command, const std::filesystem::path& file) {
    // Starts from a copy so that everything but the program and its arguments, above all the
    // sandbox's environment, still reaches murl through the shell.
    platform::process_spec through_shell = command.process();
    // The paths and arguments reach the script as its parameters, never as
    // part of its text.
    through_shell.program = "/bin/sh";
    // After `-c` and the script, sh takes the next word as $0 and the one after as $1. So $0 is
    // murl, $1 the output file, and `shift` leaves just murl's own arguments in "$@". For `list`
    // and /dev/full the shell runs `murl list >/dev/full`. `exec` replaces the shell, so the exit
    // code captured is murl's.
    through_shell.arguments = {"-c", R"(out=$1; shift; exec "$0" "$@" >"$out")",
                               command.process().program.string(), file.string()};
    through_shell.arguments.insert(through_shell.arguments.end(),
                                   command.process().arguments.begin(),
                                   command.process().arguments.end());
    std::error_code error;
    auto out = handoff_integration::run_captured(through_shell, error);
    // Throws because gtest's ASSERT macros work only in functions that return void; gtest reports
    // the escaped exception as a failure of the running test. A murl that ran and failed does not
    // end here: its exit code is in the result.
    if (error) {
        throw std::runtime_error("failed to run murl through /bin/sh: " + error.message());
    }
    return out;
}

// The texts of the messages in `id`'s inbox, in name order.
std::vector<std::string> stored_messages(const sandbox_home& home, const std::string& id) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code passed in, an inbox that does not exist gives an empty range instead of
    // an exception, so the caller compares against an empty list and the test fails with a
    // readable difference.
    for (const auto& entry :
         std::filesystem::directory_iterator(registration_path(home.path(), id) / "inbox", error)) {
        files.push_back(entry.path());
    }
    // A directory is listed in no particular order. All paths share one parent, so sorting them
    // sorts by message name and makes the result comparable with a fixed list.
    std::sort(files.begin(), files.end());
    std::vector<std::string> texts;
    texts.reserve(files.size());
    for (const auto& file : files) {
        texts.push_back(read_file(file));
    }
    return texts;
}

// The first control character other than a line break in `text`, as its
// code, or -1 when there is none.
int raw_control_character(const std::string& text) {
    for (const char c : text) {
        // Where char is signed, a byte of 0x80 or more is negative and would pass as smaller than
        // 0x20: 0xC2 would be -62. Without the cast, ordinary UTF-8 text would be reported as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        // Looks at single bytes, so a control character that UTF-8 spells in two, such as
        // \xC2\x9B, is not found here. The refusal row for a message name pins that case through
        // the text it expects.
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
            return byte;
        }
    }
    // No byte has this value, so a NUL, returned as 0, stays distinct from finding nothing.
    return -1;
}

// --- Text in: after the id, every word is the message's ---------------------

struct send_row {
    // Becomes the last part of the test's name, as in the other tables here, so it must be unique
    // in its table and hold only letters, digits and underscores.
    const char* rule;
    std::vector<std::string> arguments;
    // The message `bob` receives; no result: help is printed and nothing sent.
    std::optional<std::string> stored;
};

class send_words : public testing::TestWithParam<send_row> {};

// Both outcomes exit with 0 and leave standard error empty; what tells them apart is standard
// output and the store. A row without `stored` must print the help of send and leave no
// registration for bob.
TEST_P(send_words, are_message_text_from_the_id_on) {
    const sandbox_home home = make_home();
    // Without the planted listener the send would report on standard error that bob has not
    // listened yet, and the check for silence would fail. The help rows get none, because planting
    // one would itself create the registration they expect to be absent.
    if (GetParam().stored) {
        seed_listener(home.path(), "bob", unused_pid);  // so that the send has nothing to remark
    }
    const auto out = with_args(home, GetParam().arguments).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_EQ(out.standard_error, "");
    if (GetParam().stored) {
        // Compares the whole list, so a second message, such as one stored per word, fails as
        // surely as a wrong text.
        EXPECT_EQ(stored_messages(home, "bob"), std::vector<std::string>{*GetParam().stored});
        EXPECT_TRUE(out.standard_output.ends_with(".msg\n")) << out.standard_output;
    } else {
        EXPECT_TRUE(contains(out.standard_output, "Usage: murl send")) << out.standard_output;
        EXPECT_FALSE(std::filesystem::exists(registration_path(home.path(), "bob")));
    }
}

// The words are joined by one blank each and otherwise left alone. In the row with blanks and
// tabs, " two  blanks " plus the joining blank gives two blanks before the tab word, and the empty
// word leaves its two joining blanks side by side before "end". A `--` is dropped only directly
// after the id, and only once; before the id it ends the options, so that bob is still the id and
// "hi" the text.
INSTANTIATE_TEST_SUITE_P(
    murl, send_words,
    testing::Values(
        send_row{"help_after_the_id_is_text",
                 {"send", "bob", "Run the tests, see", "--help", "for options"},
                 "Run the tests, see --help for options"},
        send_row{"short_help_after_the_id_is_text",
                 {"send", "bob", "please", "run", "-h", "first"},
                 "please run -h first"},
        send_row{"help_as_the_first_word_is_text", {"send", "bob", "--help"}, "--help"},
        send_row{"other_options_are_text",
                 {"send", "bob", "--setup=1", "--pulse-interval", "3", "--version", "-x"},
                 "--setup=1 --pulse-interval 3 --version -x"},
        send_row{
            "command_names_are_text", {"send", "bob", "poll", "bob", "listen"}, "poll bob listen"},
        send_row{"words_keep_their_blanks_and_tabs",
                 {"send", "bob", " two  blanks ", "tab\there", "", "end"},
                 " two  blanks  tab\there  end"},
        send_row{"separator_right_after_the_id_is_dropped", {"send", "bob", "--", "-x"}, "-x"},
        send_row{"separator_further_on_is_text", {"send", "bob", "a", "--", "b"}, "a -- b"},
        send_row{"only_the_first_separator_is_dropped", {"send", "bob", "--", "--"}, "--"},
        send_row{"separator_before_the_id_ends_the_options", {"send", "--", "bob", "hi"}, "hi"},
        send_row{"help_before_the_id_is_help", {"send", "--help", "bob", "hi"}, std::nullopt},
        send_row{"short_help_before_the_id_is_help", {"send", "-h", "bob"}, std::nullopt},
        send_row{"help_before_the_command_is_help", {"--help", "send", "bob", "hi"}, std::nullopt}),
    [](const testing::TestParamInfo<send_row>& row) { return row.param.rule; });

// --- Refusals: named, escaped, and before anything is made -------------------

struct refusal_row {
    const char* rule;
    // Writes files and sets variables before the run; may be empty.
    void (*prepare)(const sandbox_home& home, cli_command& command);
    std::vector<std::string> arguments;
    // In this table 64 goes with a command line that is refused for its words, and 1 with a
    // well-formed one that fails on the environment, the data root or the file whoami reads.
    int code;
    std::string said;  // a part of standard error
};

class refusal : public testing::TestWithParam<refusal_row> {};

// Every row shares these checks, whatever the reason for the refusal: the message comes first on
// standard error, no raw control character gets through, standard output stays empty and no
// directory is made. `said` is only searched for, so a row can pin the part that matters to it.
TEST_P(refusal, says_why_with_control_characters_escaped_and_prints_nothing) {
    const sandbox_home home = make_home();
    cli_command command(home.path());
    // Runs after the command is built, so that a row can change the variables it will run with,
    // and before the capture, so that planted files are there when murl starts.
    if (GetParam().prepare) {
        GetParam().prepare(home, command);
    }
    for (const std::string& argument : GetParam().arguments) {
        command.arg(argument);
    }
    const auto out = command.capture();
    EXPECT_EQ(out.code, GetParam().code) << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, GetParam().said)) << out.standard_error;
    EXPECT_TRUE(out.standard_error.starts_with("murl: ")) << out.standard_error;
    // Scans all of standard error, the closing note included, but lets line breaks pass. An id
    // that smuggles in a line break is therefore caught by the expected `\x0a` in its row, not by
    // this scan.
    EXPECT_EQ(raw_control_character(out.standard_error), -1) << out.standard_error;
    EXPECT_EQ(out.standard_output, "");
    // The rows about a missing home or a missing parent name this directory. It must still be
    // missing afterwards, which shows that murl did not create the path leading to its data root.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "gone"));
    EXPECT_FALSE(std::filesystem::exists(data_root(home.path())));
}

void point_trel_home_at(cli_command& command, std::string value) {
    command.env("TREL_HOME", std::move(value));
}

// Escapes are written byte by byte as `\x` and two lower-case hex digits: the bell in the title
// row becomes `\x07`, the line break in the forged id `\x0a`, and the pair C2 9B `\xc2\x9b`.
// Expected texts are raw strings, so the backslash in them is a real one, while the arguments hold
// the control characters themselves. The lambdas capture nothing, which lets them convert to the
// plain function pointer `prepare`.
INSTANTIATE_TEST_SUITE_P(
    murl, refusal,
    testing::Values(
        refusal_row{"unknown_command_is_named_with_the_commands",
                    nullptr,
                    {"bogus"},
                    64,
                    "murl: command line: 'bogus' is not a command; the commands are list, whoami, "
                    "send, ack, poll, inbox\n"},
        refusal_row{"usage_error_ends_with_a_note_pointing_at_the_help",
                    nullptr,
                    {"bogus"},
                    64,
                    "poll, inbox\nRun 'murl --help' for the commands and their options.\n"},
        refusal_row{"unknown_command_before_text_is_named",
                    nullptr,
                    {"sned", "bob", "hi"},
                    64,
                    "'sned' is not a command"},
        refusal_row{"missing_command_lists_the_commands",
                    nullptr,
                    {},
                    64,
                    "a command is required; the commands are list, whoami, send, ack, poll"},
        refusal_row{"unknown_command_is_shown_escaped",
                    nullptr,
                    {"\x1b[2Jbogus"},
                    64,
                    R"('\x1b[2Jbogus' is not a command)"},
        refusal_row{"invalid_id_is_shown_escaped",
                    nullptr,
                    {"send", "\x1b]0;title\a", "hi"},
                    64,
                    R"(invalid agent id '\x1b]0;title\x07')"},
        refusal_row{"an_id_cannot_forge_a_line",
                    nullptr,
                    {"poll", "bob\nmurl: DUPLICATE:bob", "listen"},
                    64,
                    R"(invalid agent id 'bob\x0amurl: DUPLICATE:bob')"},
        refusal_row{"unexpected_argument_is_shown_escaped",
                    nullptr,
                    {"list", "\x1b[31mred"},
                    64,
                    R"(\x1b[31mred)"},
        refusal_row{"message_name_is_shown_escaped",
                    nullptr,
                    {"ack", "bob", "x/\xC2\x9B[2J.msg"},
                    64,
                    R"(invalid message name 'x/\xc2\x9b[2J.msg')"},
        refusal_row{"relative_trel_home",
                    [](const sandbox_home&, cli_command& command) {
                        // No shell stands between the test and murl, so the tilde is not expanded.
                        // murl receives the text as written and has to judge it a relative path.
                        point_trel_home_at(command, "~/.trel");
                    },
                    {"send", "bob", "hi"},
                    1,
                    "murl: TREL_HOME '~/.trel': not an absolute path"},
        refusal_row{
            "relative_trel_home_for_reading_too",
            [](const sandbox_home&, cli_command& command) { point_trel_home_at(command, ".trel"); },
            {"list"},
            1,
            "murl: TREL_HOME '.trel': not an absolute path"},
        refusal_row{"relative_home",
                    [](const sandbox_home&, cli_command& command) {
                        point_trel_home_at(command, "");
                        // Sets both variables because the home comes from HOME on POSIX and from
                        // USERPROFILE on Windows. With only one set, the sandbox's own home could
                        // still be found on the other platform.
                        command.env("HOME", "gone").env("USERPROFILE", "gone");
                    },
                    {"send", "bob", "hi"},
                    1,
                    "not an absolute path"},
        refusal_row{"missing_home_is_not_made",
                    [](const sandbox_home& home, cli_command& command) {
                        // An absolute path, unlike in the row before, so the refusal is about the
                        // directory being absent. Being inside the sandbox, it can be checked for
                        // afterwards.
                        const auto gone = (home.path() / "gone").string();
                        point_trel_home_at(command, "");
                        command.env("HOME", gone).env("USERPROFILE", gone);
                    },
                    {"send", "bob", "hi"},
                    1,
                    "does not exist; murl creates its data root, never a directory above it"},
        refusal_row{"missing_parent_of_trel_home_is_not_made",
                    [](const sandbox_home& home, cli_command& command) {
                        // Two levels are missing here. murl may make the last one, its data root,
                        // but not `gone` above it, so it has to refuse instead of creating both.
                        point_trel_home_at(command, (home.path() / "gone" / ".trel").string());
                    },
                    {"poll", "bob", "listen", "--pulse-interval", "1"},
                    1,
                    "does not exist; murl creates its data root, never a directory above it"},
        refusal_row{"whoami_refuses_an_invalid_id_without_printing_it",
                    [](const sandbox_home& home, cli_command&) {
                        make_file(home.path() / ".claude/LIVE_AGENT_IDS.json",
                                  R"({"last_used":"\u001b[2Jbob"})");
                    },
                    {"whoami"},
                    1,
                    R"(names an invalid agent id '\x1b[2Jbob')"},
        refusal_row{"whoami_refuses_a_device_name",
                    [](const sandbox_home& home, cli_command&) {
                        // Three ordinary letters, refused because NUL is a device name on Windows.
                        // The row has no platform condition, so the id is refused everywhere.
                        make_file(home.path() / ".claude/LIVE_AGENT_IDS.json",
                                  R"({"last_used":"nul"})");
                    },
                    {"whoami"},
                    1,
                    "names an invalid agent id 'nul'"}),
    [](const testing::TestParamInfo<refusal_row>& row) { return row.param.rule; });

// --- Mistyped words: the closest command or option is named -----------------

struct typo_row {
    const char* rule;
    std::vector<std::string> arguments;
    std::string said;  // the first line of standard error, after "murl: command line: "
};

class typo : public testing::TestWithParam<typo_row> {};

TEST_P(typo, is_refused_naming_the_closest_known_word_when_it_is_close) {
    const sandbox_home home = make_home();
    const auto out = with_args(home, GetParam().arguments).capture();
    EXPECT_EQ(out.code, 64) << out.standard_error;
    // Only the first line is compared; the note on the second belongs to the `teaching` table. If
    // there were no line break, find returns npos and the whole text is compared.
    EXPECT_EQ(out.standard_error.substr(0, out.standard_error.find('\n')),
              "murl: command line: " + GetParam().said);
    EXPECT_EQ(out.standard_output, "");
    EXPECT_FALSE(std::filesystem::exists(data_root(home.path())));
}

// The rows wrap their first literal in std::string because two C strings cannot be added. The
// refusal and teaching tables spell this list out themselves, so a change to the commands has to
// be made there as well.
constexpr const char* the_commands = "the commands are list, whoami, send, ack, poll, inbox";

// Swapped letters count as close (`lsit`, `sned`), while `ls` is too far from `list` to be offered
// it. An option is compared only with those of the command in use, so `list --psyche` gets no
// suggestion. In the last row the misspelt option does not take its value: "5" and "bob" fill
// poll's id and mode, which leaves "listen" over as unexpected. With several words left, each
// suggestion says which word it is for.
INSTANTIATE_TEST_SUITE_P(
    murl, typo,
    testing::Values(
        typo_row{"close_command",
                 {"lsit"},
                 std::string("'lsit' is not a command; did you mean 'list'? ") + the_commands},
        typo_row{"close_command_before_message_text",
                 {"sned", "bob", "hi"},
                 std::string("'sned' is not a command; did you mean 'send'? ") + the_commands},
        typo_row{
            "far_command", {"bogus"}, std::string("'bogus' is not a command; ") + the_commands},
        // A hidden command (__complete, for the completion) is no command to
        // suggest.
        typo_row{"hidden_command_is_neither_listed_nor_offered",
                 {"__complet"},
                 std::string("'__complet' is not a command; ") + the_commands},
        typo_row{"short_word_far_from_every_command",
                 {"ls"},
                 std::string("'ls' is not a command; ") + the_commands},
        typo_row{
            "close_option_before_any_command",
            {"--verison"},
            std::string("'--verison' is not an option; did you mean '--version'? ") + the_commands},
        typo_row{"far_option_before_any_command",
                 {"--bogus"},
                 std::string("'--bogus' is not an option; ") + the_commands},
        typo_row{"close_option",
                 {"poll", "bob", "listen", "--psyh"},
                 "The following argument was not expected: --psyh; did you mean '--psyche'?"},
        typo_row{"far_option",
                 {"poll", "bob", "listen", "--bogus"},
                 "The following argument was not expected: --bogus"},
        typo_row{"option_of_another_command_is_far",
                 {"list", "--psyche"},
                 "The following argument was not expected: --psyche"},
        typo_row{"close_option_with_a_value",
                 {"poll", "bob", "listen", "--pulse-intervall=5"},
                 "The following argument was not expected: --pulse-intervall=5; did you mean "
                 "'--pulse-interval'?"},
        typo_row{"close_option_is_named_before_the_id_it_leaves_missing",
                 {"send", "--hepl"},
                 "The following argument was not expected: --hepl; did you mean '--help'?"},
        typo_row{"words_in_the_order_given",
                 {"list", "--x", "a", "b"},
                 "The following arguments were not expected: --x a b"},
        typo_row{"each_close_option_with_its_word",
                 {"poll", "--pulse-intervl", "5", "bob", "listen", "--setpu"},
                 "The following arguments were not expected: --pulse-intervl listen --setpu; did "
                 "you mean '--pulse-interval' for '--pulse-intervl', '--setup' for '--setpu'?"}),
    [](const testing::TestParamInfo<typo_row>& row) { return row.param.rule; });

// A data root spelt with "." or ".." would make or use the folders named on
// the way ("ghost" here), outside any store: refused before anything is made.
TEST(murl_data_root, with_a_dot_or_dot_dot_component_is_refused_and_nothing_is_made) {
    for (const char* spelling : {"ghost/../store", "ghost/./store", "store/.", "store/.."}) {
        // Tries one command that stores a message and one that registers a listener, since both
        // would otherwise create the data root.
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{"send", "bob", "hi"},
              std::vector<std::string>{"poll", "bob", "listen", "--pulse-interval", "1"}}) {
            // A fresh home for each of the eight runs, so that a directory left behind by one
            // cannot be blamed on the next.
            const sandbox_home home = make_home();
            cli_command command(home.path());
            // Joining paths does not normalize them, so the dots reach murl as spelt. The path is
            // absolute and its parent exists, which leaves the component itself as the reason to
            // refuse.
            command.env("TREL_HOME", (home.path() / spelling).string());
            for (const std::string& word : words) {
                command.arg(word);
            }
            const auto out = command.capture();
            EXPECT_EQ(out.code, 1) << spelling << ": " << out.standard_error;
            EXPECT_TRUE(contains(out.standard_error, "holds a '.' or '..' component"))
                << spelling << ": " << out.standard_error;
            // Neither directory exists beforehand. `ghost` would appear if the path were created
            // step by step, and `store` if murl first simplified `ghost/../store` and then used
            // it.
            EXPECT_FALSE(std::filesystem::exists(home.path() / "ghost")) << spelling;
            EXPECT_FALSE(std::filesystem::exists(home.path() / "store")) << spelling;
        }
    }
}

TEST(murl_data_root, is_made_when_the_directory_above_it_exists) {
    const sandbox_home home = make_home();
    // Appending an empty component leaves a separator at the end, as in `store/`. This root has to
    // be accepted too, with the existing home counted as the directory above it.
    const auto out = cli_command(home.path())
                         .env("TREL_HOME", (home.path() / "store" / "").string())
                         .args({"send", "bob", "hi"})
                         .capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "store" / "murlery" / "bob"));
}

TEST(murl_diagnostics, show_a_manifest_path_escaped) {
    if (on_windows) {
        GTEST_SKIP() << "Windows file names cannot hold control characters";
    }
    const sandbox_home home = make_home();
    const auto install = install_newer_cli(home.path());
    // Moves the installed murl into a directory whose name holds an escape character. The manifest
    // is rewritten next to name the new place; in the opposite order the install step would
    // overwrite it.
    std::filesystem::rename(install.parent_path(), home.path() / "odd\x1b[2Jdir");
    make_file(home.path() / ".claude/plugins/installed_plugins.json",
              R"({"version":2,"plugins":{"trel@quarn":[{"installPath":")" + home.path().string() +
                  R"(/odd\u001b[2Jdir","version":"test-bin-b","scope":"user"}]}})");
    const auto out = cli_command(home.path()).args({"list"}).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, R"(HANDOFF: trampoline -> )")) << out.standard_error;
    EXPECT_TRUE(contains(out.standard_error, R"(odd\x1b[2Jdir)")) << out.standard_error;
    EXPECT_EQ(raw_control_character(out.standard_error), -1) << out.standard_error;
}

// --- Text out: a write to standard output that fails is an error -------------

struct output_row {
    const char* rule;
    void (*prepare)(const sandbox_home& home);
    std::vector<std::string> arguments;
    int code;  // 1 when something was printed
};

class lost_output : public testing::TestWithParam<output_row> {};

// Writes to /dev/full fail for lack of space, so a command that prints anything must end with 1.
// Rows with another code print nothing and keep the code they would have had anyway, such as 3 for
// a poll that found no message.
TEST_P(lost_output, ends_with_1_and_says_why) {
    if (on_windows) {
        GTEST_SKIP() << "Windows has no /dev/full, a device that fails every write";
    }
    const sandbox_home home = make_home();
    if (GetParam().prepare) {
        GetParam().prepare(home);
    }
    const auto out =
        capture_with_standard_output_to(with_args(home, GetParam().arguments), "/dev/full");
    EXPECT_EQ(out.code, GetParam().code) << out.standard_error;
    // Takes the wording from the system's error texts, as it differs between C libraries.
    const std::string why = std::make_error_code(std::errc::no_space_on_device).message();
    if (GetParam().code == 1) {
        // Equality, not a search: the lost output must be the only thing reported, once. A remark
        // about the recipient would break this, which is why the send row plants a listener first.
        EXPECT_EQ(out.standard_error, "murl: writing standard output: " + why + "\n");
    } else {
        EXPECT_FALSE(contains(out.standard_error, "standard output")) << out.standard_error;
    }
}

// The ack row passes this same file name, so the two must change together; otherwise ack would
// report a message that is not there and exit with 1 instead of 0.
void seed_message(const sandbox_home& home) {
    make_file(registration_path(home.path(), "bob") / "inbox" / "00000001776556800000-42-0.msg",
              "hi");
}

// The first poll row needs no interval because a message is already waiting. The one with
// `--psyche` has no message at all and still expects 1, since it prints a pulse trigger when its
// second is over. The help and version rows show that output produced before any command runs is
// checked as well.
INSTANTIATE_TEST_SUITE_P(
    murl, lost_output,
    testing::Values(
        output_row{"send",
                   [](const sandbox_home& home) { seed_listener(home.path(), "bob", unused_pid); },
                   {"send", "bob", "hi"},
                   1},
        output_row{"poll_with_a_message", seed_message, {"poll", "bob", "listen"}, 1},
        output_row{"poll_with_pulse_trigger",
                   nullptr,
                   {"poll", "bob", "listen", "--psyche", "--pulse-interval", "1"},
                   1},
        output_row{"list", seed_message, {"list"}, 1},
        output_row{"whoami",
                   [](const sandbox_home& home) {
                       make_file(home.path() / ".claude/LIVE_AGENT_IDS.json",
                                 R"({"last_used":"ada"})");
                   },
                   {"whoami"},
                   1},
        output_row{"help", nullptr, {"--help"}, 1},
        output_row{"help_of_a_command", nullptr, {"send", "--help"}, 1},
        output_row{"version", nullptr, {"--version"}, 1},
        output_row{
            "ack_prints_nothing", seed_message, {"ack", "bob", "00000001776556800000-42-0.msg"}, 0},
        output_row{"list_without_registrations_prints_nothing", nullptr, {"list"}, 0},
        output_row{"poll_without_a_message_prints_nothing",
                   nullptr,
                   {"poll", "bob", "listen", "--pulse-interval", "1"},
                   3}),
    [](const testing::TestParamInfo<output_row>& row) { return row.param.rule; });

// The second run depends on the first: poll has something to print only if the send stored its
// message before failing to print the name. Had it not, poll would find nothing and not end with
// 1.
TEST(murl_lost_output, leaves_the_message_sent_and_the_polled_one_in_the_inbox) {
    if (on_windows) {
        GTEST_SKIP() << "Windows has no /dev/full, a device that fails every write";
    }
    const sandbox_home home = make_home();
    EXPECT_EQ(capture_with_standard_output_to(
                  cli_command(home.path()).args({"send", "bob", "kept"}), "/dev/full")
                  .code,
              1);
    EXPECT_EQ(capture_with_standard_output_to(
                  cli_command(home.path()).args({"poll", "bob", "listen"}), "/dev/full")
                  .code,
              1);
    // Exactly one message: the failed send did not take it back, and the failed poll did not
    // remove it.
    EXPECT_EQ(stored_messages(home, "bob"), std::vector<std::string>{"kept"});
}

// --- Help that teaches ---------------------------------------------------------

// The help of every command that `murl --help` lists, and murl's own.
std::vector<std::vector<std::string>> every_help() {
    // The first word of each entry is what the tests below go by: a command's name, or `--help`
    // for murl's own help.
    std::vector<std::vector<std::string>> helps{{"--help"}};
    for (const char* command : {"list", "whoami", "send", "ack", "poll"}) {
        helps.push_back({command, "--help"});
    }
    return helps;
}

// Help has to arrive on standard output with exit code 0. EXPECT lets the text be returned even
// after a failure, so the caller's checks still run and print it.
std::string help_of(const sandbox_home& home, const std::vector<std::string>& arguments) {
    const auto out = with_args(home, arguments).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    return out.standard_output;
}

TEST(murl_help, has_no_line_wider_than_80_columns) {
    const sandbox_home home = make_home();
    for (const auto& arguments : every_help()) {
        const std::string help = help_of(home, arguments);
        std::size_t start = 0;
        while (start < help.size()) {
            // The last line may have no line break; find then returns npos, which the minimum
            // turns into the end of the text. For "ab\ncd" the ends are 2 and 5, so both widths
            // are 2. Widths are counted in bytes, so a character of several bytes counts more than
            // once.
            const std::size_t end = std::min(help.find('\n', start), help.size());
            EXPECT_LE(end - start, 80U)
                << "murl " << arguments.front() << ": " << help.substr(start, end - start);
            start = end + 1;
        }
    }
}

TEST(murl_help, of_every_command_shows_an_example_of_it) {
    const sandbox_home home = make_home();
    for (const auto& arguments : every_help()) {
        const std::string help = help_of(home, arguments);
        // For murl's own help the name is empty and any indented `murl ` line will do. For a
        // command the blank after its name is part of the search, so a longer word starting with
        // the same letters does not count.
        const std::string command = arguments.front() == "--help" ? "" : arguments.front() + " ";
        EXPECT_TRUE(contains(help, "\nExample")) << help;
        EXPECT_TRUE(contains(help, "\n  murl " + command)) << help;
    }
}

TEST(murl_help, is_short_and_says_where_the_rest_is) {
    const sandbox_home home = make_home();
    const std::string help = help_of(home, {"--help"});
    EXPECT_LE(std::count(help.begin(), help.end(), '\n'), 30) << help;
    EXPECT_TRUE(contains(help, "'murl <command> --help'")) << help;
    EXPECT_TRUE(contains(help, "'man murl'")) << help;
}

// --- A command line that is not understood says what to type ------------------

struct teaching_row {
    const char* rule;
    std::vector<std::string> arguments;
    std::string said;  // the first line of standard error, after "murl: command line: "
    std::string note;  // the second line
};

class teaching : public testing::TestWithParam<teaching_row> {};

TEST_P(teaching, says_what_to_type_and_names_the_help_to_read) {
    const sandbox_home home = make_home();
    const auto out = with_args(home, GetParam().arguments).capture();
    EXPECT_EQ(out.code, 64) << out.standard_error;
    // Compares all of standard error, so these two lines must be the whole answer: neither a usage
    // dump nor a third line may follow.
    EXPECT_EQ(out.standard_error,
              "murl: command line: " + GetParam().said + "\n" + GetParam().note + "\n");
    EXPECT_EQ(out.standard_output, "");
    EXPECT_FALSE(std::filesystem::exists(data_root(home.path())));
}

// Once a command is recognized, the note names the help of that command; in the last row none is,
// so it names murl's own. What is missing is described in words with a complete line to type, and
// several missing arguments are reported together instead of one per run. A number followed by
// other characters is refused as a whole: `5s` is not read as 5.
INSTANTIATE_TEST_SUITE_P(
    murl, teaching,
    testing::Values(
        teaching_row{"missing_mode_names_listen",
                     {"poll", "bob"},
                     "mode (the listening mode: listen) is required; for example 'murl poll bob "
                     "listen'",
                     "Run 'murl poll --help' for its options and examples."},
        teaching_row{"missing_id_and_mode_are_both_named",
                     {"poll"},
                     "id (the agent id to listen for) and mode (the listening mode: listen) are "
                     "required; for example 'murl poll bob listen'",
                     "Run 'murl poll --help' for its options and examples."},
        teaching_row{"missing_message_names_show_a_name",
                     {"ack", "bob"},
                     "message (message names, as poll prints them; '-' alone: one a line on "
                     "standard input) is required; for example "
                     "'murl ack bob 00000001776556800000-42-0.msg'",
                     "Run 'murl ack --help' for its options and examples."},
        teaching_row{"a_value_that_is_no_number_says_a_whole_number_of_seconds",
                     {"poll", "bob", "listen", "--pulse-interval", "abc"},
                     "--pulse-interval 'abc': expected a whole number: seconds to wait for a "
                     "message (1 to 3600)",
                     "Run 'murl poll --help' for its options and examples."},
        teaching_row{"a_number_with_more_after_it_is_no_whole_number",
                     {"poll", "bob", "listen", "--pulse-interval=5s"},
                     "--pulse-interval '5s': expected a whole number: seconds to wait for a "
                     "message (1 to 3600)",
                     "Run 'murl poll --help' for its options and examples."},
        teaching_row{"an_unexpected_word_names_the_help_of_its_command",
                     {"list", "--psyche"},
                     "The following argument was not expected: --psyche",
                     "Run 'murl list --help' for its options and examples."},
        teaching_row{"without_a_command_murl_s_own_help",
                     {"lsit"},
                     "'lsit' is not a command; did you mean 'list'? the commands are list, "
                     "whoami, send, ack, poll, inbox",
                     "Run 'murl --help' for the commands and their options."}),
    [](const testing::TestParamInfo<teaching_row>& row) { return row.param.rule; });

// --- A send to an id that never listened is queued, and noticed ---------------

struct recipient_row {
    const char* rule;
    std::vector<std::string> listened;  // ids that had a listener before the send
    std::vector<std::string> sent_to;   // ids that were sent to, never listened
    std::string to;
    std::string said;  // standard error of the send
};

class unknown_recipient : public testing::TestWithParam<recipient_row> {};

// An unknown recipient is no error: the send ends with 0, prints the message's name and stores the
// text, and the remark goes to standard error only, where it does not disturb a script that reads
// the name.
TEST_P(unknown_recipient, still_gets_the_message_and_one_line_says_so) {
    const sandbox_home home = make_home();
    for (const std::string& id : GetParam().listened) {
        seed_listener(home.path(), id, unused_pid);
    }
    for (const std::string& id : GetParam().sent_to) {
        // The capture is what runs the command. Its result is dropped because this send only
        // prepares the store, and it draws the same remark as the one under test.
        with_args(home, {"send", id, "earlier"}).capture();
    }
    const auto out = with_args(home, {"send", GetParam().to, "hi"}).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_TRUE(out.standard_output.ends_with(".msg\n")) << out.standard_output;
    EXPECT_EQ(out.standard_error, GetParam().said);
    // The last in name order. Where an earlier message to the same id is in the inbox, this also
    // shows that the newer one sorts after it.
    EXPECT_EQ(stored_messages(home, GetParam().to).back(), "hi");
}

// A message alone does not count as having listened, so a second send to bob is remarked on again,
// yet bob itself is not offered as a correction of `bob`. Suggestions come from the ids in the
// store, whether they listened or were only sent to: `bbo` finds `bob` either way, and `zed` is
// too far from `alice`. An empty `said` demands complete silence.
INSTANTIATE_TEST_SUITE_P(
    murl, unknown_recipient,
    testing::Values(
        recipient_row{"a_typo_names_the_close_id",
                      {"bob", "alice"},
                      {},
                      "bbo",
                      "murl send bbo: no agent 'bbo' has listened yet; did you mean 'bob'?\n"},
        recipient_row{"nothing_more_without_a_close_id",
                      {"alice"},
                      {},
                      "zed",
                      "murl send zed: no agent 'zed' has listened yet\n"},
        recipient_row{"an_empty_store_has_no_close_id",
                      {},
                      {},
                      "bob",
                      "murl send bob: no agent 'bob' has listened yet\n"},
        recipient_row{"said_again_while_it_has_not_listened",
                      {"alice"},
                      {"bob"},
                      "bob",
                      "murl send bob: no agent 'bob' has listened yet\n"},
        recipient_row{"an_id_that_has_listened_is_not_remarked_on", {"bob"}, {}, "bob", ""},
        recipient_row{"an_id_only_sent_to_is_offered_too",
                      {},
                      {"bob"},
                      "bbo",
                      "murl send bbo: no agent 'bbo' has listened yet; did you mean 'bob'?\n"}),
    [](const testing::TestParamInfo<recipient_row>& row) { return row.param.rule; });

}  // namespace
