// murl's commands, run as the built program in a throw-away home.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "platform/current_process.h"
#include "test_thread.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;

// The message name that `murl send` printed.
std::string sent_name(const handoff_integration::captured_output& out) {
    // These expectations are not fatal, so a failed send is reported here and the calling test
    // still goes on with whatever name it got.
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_TRUE(out.standard_output.ends_with(".msg\n")) << out.standard_output;
    // Drops just the final newline, so "x.msg\n" becomes "x.msg", the form that ack takes and that
    // poll prints after "MESSAGE:". On empty output size() - 1 wraps to a huge count, which substr
    // cuts to the end of the string, so the result is an empty name and not an exception.
    return out.standard_output.substr(0, out.standard_output.size() - 1);
}

TEST(murl_help, prints_the_banner_and_exits_0) {
    const sandbox_home home = make_home();
    const auto out = cli_command(home.path()).args({"--help"}).capture();
    EXPECT_EQ(out.code, 0);
    EXPECT_TRUE(out.standard_output.starts_with("Vozazud murl messaging")) << out.standard_output;
    for (const char* command : {"list", "whoami", "send", "ack", "poll"}) {
        EXPECT_TRUE(contains(out.standard_output, command)) << command;
    }
}

// Exit code 64 stands for a usage error throughout these tests, apart from 1 for a command that
// was understood but failed and 3 for a poll whose pulse passed with nothing to show.
TEST(murl_usage, no_command_is_a_usage_error) {
    const sandbox_home home = make_home();
    const auto out = cli_command(home.path()).capture();
    EXPECT_EQ(out.code, 64);
    EXPECT_TRUE(out.standard_error.starts_with("murl: ")) << out.standard_error;
}

TEST(murl_usage, an_unknown_command_is_a_usage_error) {
    const sandbox_home home = make_home();
    EXPECT_EQ(cli_command(home.path()).args({"frobnicate"}).capture().code, 64);
}

// An empty listing is a success: the notice goes to standard error, so a script that reads
// standard output gets zero lines and exit code 0.
TEST(murl_list, without_registrations_says_no_murls) {
    const sandbox_home home = make_home();
    const auto out = cli_command(home.path()).args({"list"}).capture();
    EXPECT_EQ(out.code, 0);
    EXPECT_TRUE(contains(out.standard_error, "No murls.")) << out.standard_error;
    // The notice is matched as a part of standard error, so these two checks are needed to rule
    // out handoff text printed beside it.
    EXPECT_FALSE(contains(out.standard_error, "HANDOFF:")) << out.standard_error;
    EXPECT_FALSE(contains(out.standard_error, "trampoline")) << out.standard_error;
    EXPECT_EQ(out.standard_output, "");
}

TEST(murl_list, shows_each_registration_with_state_pid_liveness_and_messages) {
    const sandbox_home home = make_home();
    // The test's own process id is certain to be running while murl looks it up, which gives the
    // alive=yes case without starting a real listener.
    seed_listener(home.path(), "alice", platform::current_process_id());
    make_file(registration_path(home.path(), "alice") / "inbox" / "a.msg", "hi");
    seed_listener(home.path(), "bob", unused_pid);
    // Only a message file is made for carol, with no listener seeded. An inbox alone must be
    // enough to be listed, with state=none and without the pid and alive fields.
    make_file(registration_path(home.path(), "carol") / "inbox" / "b.msg", "for later");
    const auto out = cli_command(home.path()).args({"list"}).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    // Comparing the whole text also fixes the order of the lines and the field layout. The pid
    // 4294967281 is 2^32 - 15, so it must be printed as an unsigned number; a signed 32-bit one
    // would show as -15.
    EXPECT_EQ(out.standard_output,
              "alice state=listener pid=" + std::to_string(platform::current_process_id()) +
                  " alive=yes messages=1\n"
                  "bob state=listener pid=4294967281 alive=no messages=0\n"
                  "carol state=none messages=1\n");
}

TEST(murl_list, shows_a_listener_that_ended_as_stopped) {
    const sandbox_home home = make_home();
    // With an empty inbox this poll ends by itself after its one-second pulse and leaves a
    // registration behind for list to report.
    cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    const auto out = cli_command(home.path()).args({"list"}).capture();
    // The pid belonged to the finished poll process and is not known here, so the line is checked
    // from both ends around it.
    EXPECT_TRUE(out.standard_output.starts_with("bob state=stopped pid=")) << out.standard_output;
    EXPECT_TRUE(out.standard_output.ends_with(" alive=no messages=0\n")) << out.standard_output;
}

TEST(murl_whoami, prints_the_id_the_host_last_used) {
    const sandbox_home home = make_home();
    // whoami takes its answer from this file in the home directory, so the test plays the host by
    // writing it.
    make_file(home.path() / ".claude/LIVE_AGENT_IDS.json", R"({"ids":["ada"],"last_used":"ada"})");
    const auto out = cli_command(home.path()).args({"whoami"}).capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_EQ(out.standard_output, "ada\n");
}

TEST(murl_whoami, fails_with_1_when_the_host_names_no_id) {
    const sandbox_home home = make_home();
    // The file is present and well-formed JSON, so this covers a host that names no id, not a
    // missing or broken file.
    make_file(home.path() / ".claude/LIVE_AGENT_IDS.json", R"({"ids":[],"last_used":""})");
    const auto out = cli_command(home.path()).args({"whoami"}).capture();
    EXPECT_EQ(out.code, 1);
    EXPECT_TRUE(out.standard_error.starts_with("murl: whoami: ")) << out.standard_error;
}

TEST(murl_messages, send_poll_ack_round_trip_loses_nothing) {
    const sandbox_home home = make_home();
    // The separate words are joined with one space to make the body: "hello there" is 5 + 1 + 5 =
    // 11 bytes, the count expected below.
    const auto first =
        sent_name(cli_command(home.path()).args({"send", "bob", "hello", "there"}).capture());
    // With no text after the id the body is read from standard input. An empty body is still a
    // message with its own name, not an error.
    const auto second =
        sent_name(cli_command(home.path()).args({"send", "bob"}).capture());  // empty stdin
    // A message is printed as a header line, the body and one added newline, so the empty second
    // message shows as "bytes=0\n" followed by a bare "\n". The expected text also requires the
    // messages in the order they were sent.
    const std::string both =
        "MESSAGE:" + first + " bytes=11\nhello there\nMESSAGE:" + second + " bytes=0\n\n";

    // Messages are already waiting, so poll prints them and exits with 0; the one-second pulse is
    // just a limit on the wait if they were not found.
    const auto polled =
        cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    EXPECT_EQ(polled.code, 0) << polled.standard_error;
    EXPECT_EQ(polled.standard_output, both);

    // Not acknowledged: the next listener is shown both again.
    EXPECT_EQ(cli_command(home.path()).args({"poll", "bob", "listen"}).capture().standard_output,
              both);

    // Acknowledging is what takes a message out of the inbox. Naming the first must leave the
    // second to be delivered again by the next poll.
    const auto acked = cli_command(home.path()).args({"ack", "bob", first}).capture();
    EXPECT_EQ(acked.code, 0) << acked.standard_error;
    EXPECT_EQ(cli_command(home.path()).args({"poll", "bob", "listen"}).capture().standard_output,
              "MESSAGE:" + second + " bytes=0\n\n");

    // Once the second is acknowledged too, nothing is left to print, and the following poll must
    // run out its pulse and end with 3.
    EXPECT_EQ(cli_command(home.path()).args({"ack", "bob", second}).capture().code, 0);
    const auto drained =
        cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    EXPECT_EQ(drained.code, 3) << drained.standard_output;
}

TEST(murl_messages, poll_prints_message_bytes_exactly) {
    const sandbox_home home = make_home();
    // The explicit length is needed because the text holds a NUL: built from the bare literal, the
    // string would stop after the 9 bytes of "crlf\r\nnul".
    const std::string text("crlf\r\nnul\0tab\t\xC3\xA9\xFF", 16);
    make_file(registration_path(home.path(), "bob") / "inbox" / "raw.msg", text);
    const auto out = cli_command(home.path()).args({"poll", "bob", "listen"}).capture();
    // The body must come through with no newline translation and no cut at the NUL. The header
    // counts bytes, not characters: C3 A9 is a single character in UTF-8 but adds two.
    EXPECT_EQ(out.standard_output, "MESSAGE:raw.msg bytes=16\n" + text + "\n");
}

TEST(murl_messages, a_message_arriving_during_the_pulse_ends_the_wait) {
    const sandbox_home home = make_home();
    test_thread sender([&] {
        // The delay gives poll time to start and find an empty inbox, so that the message arrives
        // during the wait. On a slow machine it may already be there when poll starts; the
        // expected result is the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cli_command(home.path()).args({"send", "bob", "late"}).capture();
    });
    // The 30-second pulse is far longer than the sender's delay, so a message that is noticed ends
    // the wait first. If it were missed or the send failed, poll would end with 3 instead of 0.
    const auto out = cli_command(home.path())
                         .args({"poll", "bob", "listen", "--pulse-interval", "30"})
                         .capture();
    // The thread uses home by reference, so it has to finish before home is destroyed at the end
    // of the test.
    sender.join();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_TRUE(out.standard_output.ends_with(" bytes=4\nlate\n")) << out.standard_output;
}

TEST(murl_ack, names_a_missing_message_with_exit_1_and_removes_the_others) {
    const sandbox_home home = make_home();
    const auto name = sent_name(cli_command(home.path()).args({"send", "bob", "hi"}).capture());
    // The missing name is given first on purpose: the real message is removed only if ack carries
    // on after the failure, and the exit code must still report it.
    const auto out = cli_command(home.path()).args({"ack", "bob", "nope.msg", name}).capture();
    EXPECT_EQ(out.code, 1);
    EXPECT_TRUE(contains(out.standard_error, "murl: ack bob: no message 'nope.msg'"))
        << out.standard_error;
    EXPECT_FALSE(std::filesystem::exists(registration_path(home.path(), "bob") / "inbox" / name));
}

TEST(murl_ack, rejects_a_name_that_reaches_outside_the_inbox) {
    const sandbox_home home = make_home();
    seed_listener(home.path(), "bob", unused_pid);
    // Seen from the inbox, this name leads to bob's own info.json one level up. It must be refused
    // as a usage error (64), not looked up and reported as missing (1), and the file must survive.
    const auto out = cli_command(home.path()).args({"ack", "bob", "../info.json"}).capture();
    EXPECT_EQ(out.code, 64);
    EXPECT_TRUE(contains(out.standard_error, "'../info.json'")) << out.standard_error;
    EXPECT_TRUE(std::filesystem::exists(registration_path(home.path(), "bob") / "info.json"));
}

// A parameter is one full command line, with the command at index 0 and the bad id at index 1,
// where the test reads it back for the expected message. A new case must keep that order.
class invalid_agent_id : public testing::TestWithParam<std::vector<std::string_view>> {};

TEST_P(invalid_agent_id, is_a_usage_error_naming_it_before_any_file_is_touched) {
    const sandbox_home home = make_home();
    cli_command command(home.path());
    // The arguments are handed over one at a time, which relies on args adding to those from
    // earlier calls.
    for (const auto argument : GetParam()) {
        command.args({argument});
    }
    const auto out = command.capture();
    EXPECT_EQ(out.code, 64);
    EXPECT_TRUE(
        contains(out.standard_error, "murl: invalid agent id '" + std::string(GetParam()[1])))
        << out.standard_error;
    // The data root is not there in a fresh home, so its absence afterwards shows that the id was
    // checked before any directory was made.
    EXPECT_FALSE(std::filesystem::exists(data_root(home.path())));
}

// The ids would be unsafe as a directory name on some platform: both kinds of path separator,
// parent steps, a colon, a leading dot, a Windows device name (reserved even with an extension)
// and a trailing dot, which Windows drops so that "bob." would meet "bob". The cases are not tied
// to a platform, so the rules hold on each one that runs them.
INSTANTIATE_TEST_SUITE_P(murl, invalid_agent_id,
                         testing::Values(std::vector<std::string_view>{"poll", "a/b", "listen"},
                                         std::vector<std::string_view>{"poll", "..", "listen"},
                                         std::vector<std::string_view>{"send", "../up", "hi"},
                                         std::vector<std::string_view>{"send", "a\\b", "hi"},
                                         std::vector<std::string_view>{"send", "x:y", "hi"},
                                         std::vector<std::string_view>{"ack", ".hidden", "x.msg"},
                                         std::vector<std::string_view>{"send", "NUL.txt", "hi"},
                                         std::vector<std::string_view>{"poll", "bob.", "listen"}));

TEST(murl_poll, rejects_an_unknown_mode_and_a_pulse_out_of_range) {
    const sandbox_home home = make_home();
    EXPECT_EQ(cli_command(home.path()).args({"poll", "bob", "shout"}).capture().code, 64);
    // 0 and 3601 are refused as out of range and "soon" as not a number, while other tests here
    // poll with 1 and 30.
    EXPECT_EQ(cli_command(home.path())
                  .args({"poll", "bob", "listen", "--pulse-interval", "0"})
                  .capture()
                  .code,
              64);
    EXPECT_EQ(cli_command(home.path())
                  .args({"poll", "bob", "listen", "--pulse-interval", "3601"})
                  .capture()
                  .code,
              64);
    EXPECT_EQ(cli_command(home.path())
                  .args({"poll", "bob", "listen", "--pulse-interval", "soon"})
                  .capture()
                  .code,
              64);
    // One check after the four refused calls is enough, since a data root made by any of them
    // would still be there.
    EXPECT_FALSE(std::filesystem::exists(data_root(home.path())));
}

TEST(murl_poll, with_psyche_prints_pulse_trigger_when_the_pulse_passes) {
    const sandbox_home home = make_home();
    // With --psyche a passed pulse counts as a result: it is announced on standard output with
    // exit code 0. Without the switch the same wait prints nothing and ends with 3.
    const auto out = cli_command(home.path())
                         .args({"poll", "bob", "listen", "--psyche", "--pulse-interval", "1"})
                         .capture();
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_EQ(out.standard_output, "PULSE_TRIGGER\n");
}

TEST(murl_poll, without_psyche_ends_with_3_when_the_pulse_passes) {
    const sandbox_home home = make_home();
    const auto out =
        cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    EXPECT_EQ(out.code, 3) << out.standard_error;
    EXPECT_EQ(out.standard_output, "");
}

TEST(murl_poll, no_longer_counts_as_running_once_it_ended) {
    const sandbox_home home = make_home();
    cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    // A finished poll removes its ready file but keeps info.json, so the registration can still be
    // listed as stopped.
    EXPECT_FALSE(std::filesystem::exists(registration_path(home.path(), "bob") / "ready"));
    EXPECT_TRUE(std::filesystem::exists(registration_path(home.path(), "bob") / "info.json"));
    const auto again =
        cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    // Getting 3 and not 1 shows that the second poll was let in and waited out its pulse, so the
    // info.json left behind did not count as a running listener.
    EXPECT_EQ(again.code, 3) << again.standard_error;
}

TEST(murl_poll, setup_moves_earlier_messages_into_the_archive) {
    const sandbox_home home = make_home();
    make_file(registration_path(home.path(), "bob") / "inbox" / "old.msg", "stale");
    const auto out = cli_command(home.path())
                         .args({"poll", "bob", "listen", "--setup", "--pulse-interval", "1"})
                         .capture();
    // The exit code 3 is part of the check: the old message was moved away before the wait began,
    // so it was not delivered.
    EXPECT_EQ(out.code, 3) << out.standard_output << out.standard_error;
    EXPECT_FALSE(
        std::filesystem::exists(registration_path(home.path(), "bob") / "inbox" / "old.msg"));
    const auto archive = registration_path(home.path(), "bob") / "archive";
    // This one has to be fatal, because opening a directory_iterator on a missing directory
    // throws.
    ASSERT_TRUE(std::filesystem::is_directory(archive)) << out.standard_error;
    // Archived messages sit one level down, in a folder whose name the test does not know, so it
    // takes the first entry it finds.
    const auto folder = std::filesystem::directory_iterator(archive)->path();
    EXPECT_EQ(read_file(folder / "old.msg"), "stale");
}

TEST(murl_poll, refuses_a_second_listener_with_duplicate_and_1) {
    const sandbox_home home = make_home();
    seed_listener(home.path(), "bob", platform::current_process_id());
    make_file(registration_path(home.path(), "bob") / "inbox" / "keep.msg", "mine");
    // --setup is passed although the poll must be refused: if the duplicate check came after
    // setup, keep.msg would already have been moved to the archive.
    const auto out = cli_command(home.path())
                         .args({"poll", "bob", "listen", "--setup", "--pulse-interval", "1"})
                         .capture();
    EXPECT_EQ(out.code, 1);
    EXPECT_TRUE(contains(out.standard_error, "murl: DUPLICATE:bob: ")) << out.standard_error;
    EXPECT_TRUE(
        std::filesystem::exists(registration_path(home.path(), "bob") / "inbox" / "keep.msg"))
        << "a refused listener must not touch the running one's inbox";
}

TEST(murl_poll, takes_over_a_registration_whose_listener_has_ended) {
    const sandbox_home home = make_home();
    // The registration is the same as for a running listener except for a pid that is not alive,
    // so that alone must decide between taking over and refusing.
    seed_listener(home.path(), "bob", unused_pid);
    const auto out =
        cli_command(home.path()).args({"poll", "bob", "listen", "--pulse-interval", "1"}).capture();
    EXPECT_EQ(out.code, 3) << out.standard_error;
}

TEST(murl_poll, a_handoff_child_passes_the_duplicate_guard_and_keeps_the_inbox) {
    const sandbox_home home = make_home();
    seed_listener(home.path(), "inbox-preserve-test", platform::current_process_id());
    const auto inbox = registration_path(home.path(), "inbox-preserve-test") / "inbox";
    make_file(inbox / "foo.msg", "hello from foo");
    make_file(inbox / "bar.msg", "hello from bar");
    const auto out = cli_command(home.path())
                         .env("MURL_HANDOFF_CHILD", "1")
                         .args({"poll", "inbox-preserve-test", "listen", "--pulse-interval", "1"})
                         .capture();
    // The two waiting messages end the poll with 0. Printing them does not remove them, so both
    // files must still be in the inbox until they are acknowledged.
    EXPECT_EQ(out.code, 0) << out.standard_error;
    EXPECT_FALSE(contains(out.standard_error, "DUPLICATE:")) << out.standard_error;
    EXPECT_TRUE(std::filesystem::exists(inbox / "foo.msg"));
    EXPECT_TRUE(std::filesystem::exists(inbox / "bar.msg"));
}

TEST(murl_poll, a_handoff_child_switch_is_on_only_when_set_to_1) {
    const sandbox_home home = make_home();
    seed_listener(home.path(), "bob", platform::current_process_id());
    const auto out = cli_command(home.path())
                         .env("MURL_HANDOFF_CHILD", "yes")
                         .args({"poll", "bob", "listen", "--pulse-interval", "1"})
                         .capture();
    EXPECT_EQ(out.code, 1);
    EXPECT_TRUE(contains(out.standard_error, "DUPLICATE:bob")) << out.standard_error;
}

}  // namespace
