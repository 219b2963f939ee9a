// An older murl, built from an earlier commit, and this tree's murl on one
// store: one row per behaviour that an upgrade in the field relies on, each
// run both ways round (the older murl first, then the newer; and the newer
// first). The row's name says what each does:
//
//   compat/across_versions.row/second_listener__older_listens__newer_is_refused
//
// scripts/compat builds the older murls and runs the table once for each,
// naming it in MURL_COMPAT_OLDER; without it every row skips.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "child_processes_posix.h"
#include "fixtures/decoded_text.h"
#include "fixtures/files.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/plugin_manifest.h"
#include "fixtures/sandbox_home.h"
#include "two_murls.h"

namespace {

using namespace compat;
using handoff_integration::contains;
using handoff_integration::ends_within;
using handoff_integration::only_child_of;
using handoff_integration::registration_path;
namespace fs = std::filesystem;

// How long a relayed murl may take to end once its relay was killed.
constexpr auto end_limit = std::chrono::seconds(5);

std::string streams(const handoff_integration::captured_output& out) {
    using handoff_integration::decode_lossy;
    return "exit " + std::to_string(out.code) + ", " +
           handoff_integration::printed_streams(
               {out.code, decode_lossy(out.standard_output), decode_lossy(out.standard_error)});
}

murl_run poll(const murl_version& murl, const fs::path& home, std::string_view pulse = "1") {
    return std::move(
        murl_run(murl, home).args({"poll", "bob", "listen", "--pulse-interval", pulse}));
}

// Runs `send`, a murl's send, and returns the name of the message it queued.
std::string queued_by(const murl_run& send) {
    const auto sent = send.run();
    EXPECT_EQ(sent.code, 0) << "send: " << streams(sent);
    std::string name = sent.standard_output;
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

// Queues `text` for bob with `murl`, from standard input, and returns the
// message's name.
std::string queued(const murl_version& murl, const fs::path& home, std::string text) {
    return queued_by(murl_run(murl, home).args({"send", "bob"}).input(std::move(text)));
}

// The messages a text-mode poll printed, in order: each "MESSAGE:<name>
// bytes=<n>", a line break, exactly n bytes and a line break.
std::vector<std::pair<std::string, std::string>> printed_messages(std::string_view out) {
    std::vector<std::pair<std::string, std::string>> messages;
    constexpr std::string_view header = "MESSAGE:";
    constexpr std::string_view size = " bytes=";
    while (!out.empty()) {
        const auto line_end = out.find('\n');
        const auto size_at = out.rfind(size, line_end);
        if (!out.starts_with(header) || line_end == std::string_view::npos ||
            size_at == std::string_view::npos) {
            ADD_FAILURE() << "not a message header: " << out.substr(0, line_end);
            break;
        }
        const std::string name(out.substr(header.size(), size_at - header.size()));
        const std::size_t bytes = std::stoul(
            std::string(out.substr(size_at + size.size(), line_end - size_at - size.size())));
        if (out.size() < line_end + 1 + bytes + 1 || out[line_end + 1 + bytes] != '\n') {
            ADD_FAILURE() << "message " << name << " is not " << bytes << " bytes and a line break";
            break;
        }
        messages.emplace_back(name, std::string(out.substr(line_end + 1, bytes)));
        out.remove_prefix(line_end + 1 + bytes + 1);
    }
    return messages;
}

// A newer (or older) murl staged in the home as the plugin installed it:
// a copy of `murl`, named in the manifest. Returns the copy's path.
fs::path install(const murl_version& murl, const fs::path& home) {
    fs::path installed = home / "install" / "murl";
    handoff_integration::make_directories(installed.parent_path());
    fs::copy_file(murl.program, installed, fs::copy_options::overwrite_existing);
    handoff_integration::write_manifest(home,
                                        handoff_integration::manifest_for(installed.parent_path()));
    return installed;
}

// Each murl refuses a second listener while the other's listens, and lists
// it as alive.
void refuses_a_second_listener(const murl_version& first, const murl_version& second,
                               const fs::path& home) {
    started_murl listening = poll(first, home, "60").start();
    ASSERT_TRUE(is_listening(home, "bob", listening)) << first.role << " registered";
    const auto refused = poll(second, home).run();
    EXPECT_EQ(refused.code, 1) << streams(refused);
    EXPECT_TRUE(contains(refused.standard_error, "DUPLICATE:bob")) << streams(refused);
    const auto listed = murl_run(second, home).args({"list"}).run();
    EXPECT_EQ(listed.code, 0) << streams(listed);
    EXPECT_TRUE(contains(
        listed.standard_output,
        "bob state=listener pid=" + std::to_string(listening.pid()) + " alive=yes messages=0\n"))
        << streams(listed);
}

// Message text crosses byte for byte: UTF-8, bytes that are not, controls,
// NUL, and a line that looks like a header.
void messages_cross_byte_for_byte(const murl_version& first, const murl_version& second,
                                  const fs::path& home) {
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) {
        every_byte.push_back(static_cast<char>(byte));
    }
    const std::vector<std::string> texts{
        "h\xc3\xa9llo w\xc3\xb6rld \xe2\x9c\x93 \xf0\x9f\x93\xa8",
        every_byte,
        "\xff\xfe not UTF-8 \x80\r\n\x1b[31m",
        "MESSAGE:forged.msg bytes=3\nabc",
        "",
    };
    std::vector<std::pair<std::string, std::string>> sent;
    sent.reserve(texts.size() + 1);
    for (const std::string& text : texts) {
        sent.emplace_back(queued(first, home, text), text);
    }
    // Through the command line too, where a word is no standard input.
    const auto argument =
        murl_run(first, home).args({"send", "bob", "t\xc3\xa9te-\xff", "\x01"}).run();
    ASSERT_EQ(argument.code, 0) << streams(argument);
    sent.emplace_back(argument.standard_output.substr(0, argument.standard_output.size() - 1),
                      "t\xc3\xa9te-\xff \x01");

    const auto polled = poll(second, home).run();
    ASSERT_EQ(polled.code, 0) << streams(polled);
    EXPECT_EQ(printed_messages(polled.standard_output), sent);
}

// Each acknowledges what the other queued, and only that.
void acks_what_the_other_queued(const murl_version& first, const murl_version& second,
                                const fs::path& home) {
    const std::string kept = "kept";
    const std::string one = queued(first, home, "one");
    const std::string two = queued(first, home, kept);
    const std::string three = queued(first, home, "three");
    const auto acked = murl_run(second, home).args({"ack", "bob", one, three}).run();
    EXPECT_EQ(acked.code, 0) << streams(acked);
    const auto again = murl_run(second, home).args({"ack", "bob", one}).run();
    EXPECT_EQ(again.code, 1) << "a message acknowledged is gone: " << streams(again);
    const auto polled = poll(first, home).run();
    EXPECT_EQ(polled.code, 0) << streams(polled);
    EXPECT_EQ(printed_messages(polled.standard_output),
              (std::vector<std::pair<std::string, std::string>>{{two, kept}}));
}

// A relaying poll hands over to the other murl, which a message then reaches
// through the relay.
void relays_to_the_other(const murl_version& first, const murl_version& second,
                         const fs::path& home) {
    const fs::path installed = install(second, home);
    started_murl relay = poll(first, home, "30").env("TREL_TRAMPOLINE_GUARD", "1").start();
    ASSERT_TRUE(is_listening(home, "bob", relay, relay.pid()))
        << second.role << " did not take the registration over: " << streams(relay.wait());
    const pid_t child = only_child_of(relay.pid(), run_limit);
    ASSERT_NE(child, 0) << first.role << " relays to no murl";
    EXPECT_TRUE(environment_holds(child, "MURL_HANDOFF_CHILD=1"))
        << "the relayed murl was not told it is a handoff child";

    // The relay's own send: without the guard it would forward to the other.
    const std::string name = queued_by(murl_run(first, home)
                                           .env("TREL_TRAMPOLINE_GUARD", "1")
                                           .args({"send", "bob"})
                                           .input("through the relay"));
    const auto relayed = relay.wait();
    EXPECT_EQ(relayed.code, 0) << streams(relayed);
    EXPECT_TRUE(contains(relayed.standard_error, "HANDOFF:bob target=" + installed.string()))
        << streams(relayed);
    EXPECT_EQ(printed_messages(relayed.standard_output),
              (std::vector<std::pair<std::string, std::string>>{{name, "through the relay"}}));
}

// A relay killed outright takes the murl it relays to along, and leaves the
// id free for either.
void killing_the_relay_ends_the_child(const murl_version& first, const murl_version& second,
                                      const fs::path& home) {
    // The relayed murl, orphaned, comes to this process, which can then see it end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    install(second, home);
    started_murl relay = poll(first, home, "60").env("TREL_TRAMPOLINE_GUARD", "1").start();
    ASSERT_TRUE(is_listening(home, "bob", relay, relay.pid()))
        << second.role << " did not take the registration over: " << streams(relay.wait());
    const pid_t child = only_child_of(relay.pid(), run_limit);
    ASSERT_NE(child, 0) << first.role << " relays to no murl";

    relay.kill();
    const auto ended = ends_within(child, end_limit);
    EXPECT_TRUE(ended && WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGKILL)
        << "the relayed " << second.role << " murl outlived the relay";
    EXPECT_EQ(relay.wait().code, -SIGKILL);

    fs::remove(handoff_integration::manifest_path(home));
    for (const murl_version* murl : {&first, &second}) {
        const auto next = poll(*murl, home).run();
        EXPECT_EQ(next.code, 3) << murl->role << ": " << streams(next);
    }
}

// At start-up a murl forwards its whole command line to the other, and ends
// with the other's exit code.
void forwards_with_exit_codes(const murl_version& first, const murl_version& second,
                              const fs::path& home) {
    const fs::path installed = install(second, home);
    struct forwarded {
        std::vector<std::string> words;
        int code;
    };
    const forwarded lines[] = {
        {{"poll", "bob", "listen", "--pulse-interval", "1"}, 3},
        {{"send", "bob", "forwarded"}, 0},
        {{"ack", "bob", "no-such.msg"}, 1},
        {{"lsit"}, 64},
    };
    for (const forwarded& line : lines) {
        murl_run forwarding(first, home);
        for (const std::string& word : line.words) {
            forwarding.arg(word);
        }
        const auto out = forwarding.run();
        EXPECT_EQ(out.code, line.code) << streams(out);
        EXPECT_TRUE(contains(out.standard_error, "HANDOFF: trampoline -> " + installed.string()))
            << streams(out);
    }
    const auto polled = poll(second, home).env("TREL_TRAMPOLINE_GUARD", "1").run();
    EXPECT_EQ(polled.code, 0) << streams(polled);
    EXPECT_TRUE(contains(polled.standard_output, "bytes=9\nforwarded\n")) << streams(polled);
}

// A listener killed outright (SIGKILL, reaped) leaves its registration free
// for the other murl, which lists it as not alive.
void a_killed_listener_leaves_the_id_free(const murl_version& first, const murl_version& second,
                                          const fs::path& home) {
    started_murl listening = poll(first, home, "60").start();
    ASSERT_TRUE(is_listening(home, "bob", listening)) << first.role << " registered";
    const std::string pid = std::to_string(listening.pid());
    listening.kill();
    ASSERT_EQ(listening.wait().code, -SIGKILL);
    const auto listed = murl_run(second, home).args({"list"}).run();
    EXPECT_EQ(listed.code, 0) << streams(listed);
    EXPECT_TRUE(contains(listed.standard_output,
                         "bob state=listener pid=" + pid + " alive=no messages=0\n"))
        << streams(listed);
    const auto next = poll(second, home).run();
    EXPECT_EQ(next.code, 3) << "the id is free: " << streams(next);
}

// `list` reads every kind of registration the other wrote as the other does.
void lists_what_the_other_wrote(const murl_version& first, const murl_version& second,
                                const fs::path& home) {
    started_murl bob = poll(first, home, "60").start();
    ASSERT_TRUE(is_listening(home, "bob", bob));
    const auto carol =
        murl_run(first, home).args({"poll", "carol", "listen", "--pulse-interval", "1"}).run();
    ASSERT_EQ(carol.code, 3) << streams(carol);
    for (const char* text : {"one", "two"}) {
        ASSERT_EQ(murl_run(first, home).args({"send", "dave", text}).run().code, 0);
    }
    const std::string carol_pid = [&] {
        const std::string info =
            handoff_integration::read_file(registration_path(home, "carol") / "info.json");
        const auto at = info.find("\"pid\":") + 6;
        return info.substr(at, info.find_first_not_of("0123456789", at) - at);
    }();
    const std::string expected = "bob state=listener pid=" + std::to_string(bob.pid()) +
                                 " alive=yes messages=0\n"
                                 "carol state=stopped pid=" +
                                 carol_pid +
                                 " alive=no messages=0\n"
                                 "dave state=none messages=2\n";
    for (const murl_version* murl : {&second, &first}) {
        const auto listed = murl_run(*murl, home).args({"list"}).run();
        EXPECT_EQ(listed.code, 0) << murl->role << ": " << streams(listed);
        EXPECT_EQ(listed.standard_output, expected) << murl->role << " list";
    }
}

// `poll --setup` moves what the other queued to the archive, whole.
void setup_archives_what_the_other_queued(const murl_version& first, const murl_version& second,
                                          const fs::path& home) {
    const std::string earlier = queued(first, home, "earlier");
    const std::string binary = queued(first, home, std::string("\0\xff\n", 3));
    const auto set_up = murl_run(second, home)
                            .args({"poll", "bob", "listen", "--setup", "--pulse-interval", "1"})
                            .run();
    EXPECT_EQ(set_up.code, 3) << "nothing is left to deliver: " << streams(set_up);
    EXPECT_TRUE(contains(set_up.standard_error, "earlier messages moved to")) << streams(set_up);
    std::vector<std::pair<std::string, std::string>> archived;
    for (const auto& entry :
         fs::recursive_directory_iterator(registration_path(home, "bob") / "archive")) {
        if (entry.is_regular_file()) {
            archived.emplace_back(entry.path().filename().string(),
                                  handoff_integration::read_file(entry.path()));
        }
    }
    std::sort(archived.begin(), archived.end());
    EXPECT_EQ(archived, (std::vector<std::pair<std::string, std::string>>{
                            {earlier, "earlier"}, {binary, std::string("\0\xff\n", 3)}}));
    const auto after = poll(first, home).run();
    EXPECT_EQ(after.code, 3) << "the inbox is empty: " << streams(after);
}

// Under a wrapper a murl neither forwards nor relays: its poll defers (exit 2)
// holding nothing, and the murl the wrapper then runs gets the messages.
void defers_to_the_wrapper(const murl_version& first, const murl_version& second,
                           const fs::path& home) {
    const fs::path installed = install(second, home);
    const auto sent =
        murl_run(first, home).env("MURL_UNDER_WRAPPER", "1").args({"send", "bob", "waiting"}).run();
    EXPECT_EQ(sent.code, 0) << streams(sent);
    EXPECT_FALSE(contains(sent.standard_error, "HANDOFF")) << streams(sent);
    const auto deferred = poll(first, home, "30").env("MURL_UNDER_WRAPPER", "1").run();
    EXPECT_EQ(deferred.code, 2) << streams(deferred);
    EXPECT_TRUE(contains(deferred.standard_error, "HANDOFF_DEFER:bob")) << streams(deferred);
    EXPECT_EQ(deferred.standard_output, "") << "it delivered nothing";

    const murl_version switched_to{second.role, installed};
    const auto polled = poll(switched_to, home).env("MURL_UNDER_WRAPPER", "1").run();
    EXPECT_EQ(polled.code, 0) << streams(polled);
    EXPECT_TRUE(contains(polled.standard_output, "bytes=7\nwaiting\n")) << streams(polled);
}

struct scenario {
    const char* name;
    const char* first;   // what the murl named first does
    const char* second;  // what the other does
    void (*run)(const murl_version& first, const murl_version& second, const fs::path& home);
};

void PrintTo(const scenario& row, std::ostream* out) {
    *out << row.name;
}

const scenario scenarios[] = {
    {"second_listener", "listens", "is_refused", refuses_a_second_listener},
    {"messages", "sends", "reads_them_byte_for_byte", messages_cross_byte_for_byte},
    {"ack", "queues", "acks_them", acks_what_the_other_queued},
    {"relay", "relays", "takes_over_and_gets_a_message", relays_to_the_other},
    {"relay_killed", "relays_and_is_killed", "ends_with_it", killing_the_relay_ends_the_child},
    {"forward", "forwards_its_command_line", "runs_it", forwards_with_exit_codes},
    {"killed_listener", "listens_and_is_killed", "takes_the_id",
     a_killed_listener_leaves_the_id_free},
    {"list", "registers", "lists_it_alike", lists_what_the_other_wrote},
    {"setup", "queues", "archives_them_with_setup", setup_archives_what_the_other_queued},
    {"defer", "defers_under_a_wrapper", "listens_for_the_wrapper", defers_to_the_wrapper},
};

// A row: a scenario, and whether the older murl is the first.
using row = std::tuple<scenario, bool>;

class across_versions : public testing::TestWithParam<row> {};

TEST_P(across_versions, row) {
    const auto older = older_murl();
    if (!older) {
        GTEST_SKIP() << older_murl_variable
                     << " names no older murl: scripts/compat builds the older murls and runs "
                        "this table against each";
    }
    const auto& [behaviour, older_first] = GetParam();
    const murl_version& first = older_first ? *older : newer_murl();
    const murl_version& second = older_first ? newer_murl() : *older;
    const handoff_integration::sandbox_home home = handoff_integration::make_home();
    behaviour.run(first, second, home.path());
}

std::string row_name(const testing::TestParamInfo<row>& row_info) {
    const scenario& behaviour = std::get<0>(row_info.param);
    const bool older_first = std::get<1>(row_info.param);
    return std::string(behaviour.name) + "__" + (older_first ? "older_" : "newer_") +
           behaviour.first + "__" + (older_first ? "newer_" : "older_") + behaviour.second;
}

INSTANTIATE_TEST_SUITE_P(compat, across_versions,
                         testing::Combine(testing::ValuesIn(scenarios), testing::Bool()), row_name);

}  // namespace
