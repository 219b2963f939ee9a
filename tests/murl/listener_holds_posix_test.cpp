// A listener holds what it thinks it holds. Its lock is taken away when
// listener.lock goes (a clean-up of what looked stale), or the registration
// or the murlery is removed or moved: others then see no listener, and a
// second one registers. The first must then end, with the reason, and print
// nothing more, so that one listener prints each message. An inbox that is
// removed or moved while a listener waits is made anew by the next send: the
// listener must find that one, and deliver at once, not after its pulse.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "cli_child_posix.h"
#include "fixtures/cli_command.h"
#include "fixtures/files.h"
#include "fixtures/sandbox_home.h"
#include "registered_listener.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

constexpr auto wait_bound = std::chrono::seconds(20);

// A listener run in the background, its streams written to files.
class background_listener {
public:
    background_listener(const fs::path& home, const fs::path& output_folder, const char* name,
                        int pulse_seconds)
        : out_(output_folder / (std::string(name) + ".out")),
          err_(output_folder / (std::string(name) + ".err")) {
        cli_command command(home);
        command.args({"poll", "bob", "listen", "--pulse-interval", std::to_string(pulse_seconds)});
        const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = start_cli_child(command, nothing, out, err);
        ::close(nothing);
        ::close(out);
        ::close(err);
    }
    background_listener(const background_listener&) = delete;
    background_listener& operator=(const background_listener&) = delete;
    ~background_listener() {
        if (!code_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }

    // Its exit code once it ended by itself within wait_bound; none when it
    // is still running then.
    std::optional<int> ended() {
        const auto give_up = std::chrono::steady_clock::now() + wait_bound;
        while (!code_ && std::chrono::steady_clock::now() < give_up) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return code_;
    }

    std::string standard_output() const { return read_file(out_); }
    std::string standard_error() const { return read_file(err_); }

private:
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
    std::optional<int> code_;
};

// Whether bob's registration names `pid` as its listener, waited for up to
// wait_bound.
bool registered(const fs::path& home, pid_t pid) {
    return listener_waiting::registered_listener(home, "bob",
                                                 static_cast<platform::process_id>(pid), wait_bound)
        .has_value();
}

void send_to_bob(const fs::path& home, std::string_view text) {
    const auto out = cli_command(home).args({"send", "bob", text}).capture();
    ASSERT_EQ(out.code, 0) << out.standard_error;
}

struct taken_away_row {
    const char* rule;
    std::function<void(const fs::path& data_root)> take_away;
};

void PrintTo(const taken_away_row& row, std::ostream* out) {
    *out << row.rule;
}

class listener_whose_lock_is_taken_away : public testing::TestWithParam<taken_away_row> {};

TEST_P(listener_whose_lock_is_taken_away, ends_and_leaves_the_next_message_to_the_one_after_it) {
    const sandbox_home home = make_home();
    background_listener first(home.path(), home.path(), "first", 60);
    ASSERT_TRUE(registered(home.path(), first.pid())) << first.standard_error();
    GetParam().take_away(data_root(home.path()));

    background_listener second(home.path(), home.path(), "second", 20);
    ASSERT_TRUE(registered(home.path(), second.pid())) << second.standard_error();
    send_to_bob(home.path(), "for one listener");

    EXPECT_EQ(first.ended(), 1) << first.standard_error();
    EXPECT_EQ(first.standard_output(), "") << "the first prints nothing more";
    EXPECT_NE(first.standard_error().find("listener.lock was removed or replaced"),
              std::string::npos)
        << first.standard_error();
    EXPECT_EQ(first.standard_error().find("murl: "), first.standard_error().rfind("murl: "))
        << "one error, and nothing more on the way out: " << first.standard_error();
    EXPECT_EQ(second.ended(), 0) << second.standard_error();
    EXPECT_NE(second.standard_output().find("for one listener"), std::string::npos)
        << second.standard_output();
}

INSTANTIATE_TEST_SUITE_P(
    murl, listener_whose_lock_is_taken_away,
    testing::Values(
        taken_away_row{
            "listener_lock_removed",
            [](const fs::path& root) { fs::remove(root / "murlery" / "bob" / "listener.lock"); }},
        taken_away_row{"listener_lock_replaced",
                       [](const fs::path& root) {
                           const auto lock = root / "murlery" / "bob" / "listener.lock";
                           write_file(lock.parent_path() / "new.lock", "");
                           fs::rename(lock.parent_path() / "new.lock", lock);
                       }},
        taken_away_row{"registration_removed",
                       [](const fs::path& root) { fs::remove_all(root / "murlery" / "bob"); }},
        taken_away_row{"registration_moved_aside",
                       [](const fs::path& root) {
                           fs::rename(root / "murlery" / "bob", root / "murlery" / ".bob-aside");
                       }},
        taken_away_row{
            "murlery_moved_aside",
            [](const fs::path& root) { fs::rename(root / "murlery", root / "murlery-aside"); }}),
    [](const testing::TestParamInfo<taken_away_row>& row) { return std::string(row.param.rule); });

class listener_whose_inbox_is_taken_away : public testing::TestWithParam<taken_away_row> {};

TEST_P(listener_whose_inbox_is_taken_away, delivers_from_the_new_inbox_within_its_pulse) {
    const sandbox_home home = make_home();
    // Longer than the wait for it: a listener that waits out its pulse fails.
    background_listener listener(home.path(), home.path(), "listener", 60);
    ASSERT_TRUE(registered(home.path(), listener.pid())) << listener.standard_error();
    GetParam().take_away(data_root(home.path()));
    send_to_bob(home.path(), "into the new inbox");

    EXPECT_EQ(listener.ended(), 0) << listener.standard_error();
    EXPECT_NE(listener.standard_output().find("into the new inbox"), std::string::npos)
        << listener.standard_output();
}

INSTANTIATE_TEST_SUITE_P(
    murl, listener_whose_inbox_is_taken_away,
    testing::Values(taken_away_row{"inbox_removed",
                                   [](const fs::path& root) {
                                       fs::remove_all(root / "murlery" / "bob" / "inbox");
                                   }},
                    taken_away_row{"inbox_moved_aside",
                                   [](const fs::path& root) {
                                       fs::rename(root / "murlery" / "bob" / "inbox",
                                                  root / "murlery" / "bob" / "inbox-aside");
                                   }}),
    [](const testing::TestParamInfo<taken_away_row>& row) { return std::string(row.param.rule); });

}  // namespace
