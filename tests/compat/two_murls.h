// The two murls of a cross-version row, sharing one sandbox home: this tree's
// ("newer") and one built from an earlier commit of the repository ("older"),
// whose path scripts/compat gives in MURL_COMPAT_OLDER.
//
//   const auto older = older_murl();  // none when the variable is unset
//   const sandbox_home home = make_home();
//   started_murl listening = murl_run(*older, home.path())
//                                .args({"poll", "bob", "listen", "--pulse-interval", "60"})
//                                .start();
//   const auto refused = murl_run(newer_murl(), home.path())
//                            .args({"poll", "bob", "listen", "--pulse-interval", "1"})
//                            .run();
//
// A run gets the environment of cli_command (HOME and TREL_HOME in the home)
// plus its own additions, and standard input from the bytes it is given. Every
// run is bounded: one that does not end within its limit is killed, and the
// wait throws fixture_error. Linux only: the runs are forked here, so that a
// row knows each murl's pid and can kill it outright.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "fixtures/cli_command.h"
#include "fixtures/temporary_directory.h"
#include "platform/process.h"

namespace compat {

// The variable naming the older murl's executable.
inline constexpr const char* older_murl_variable = "MURL_COMPAT_OLDER";

// How long a run may take before it counts as hung: far above a pulse.
inline constexpr std::chrono::seconds run_limit{30};

struct murl_version {
    std::string role;  // "older" or "newer", for failure messages
    std::filesystem::path program;
};

// This tree's murl, fixed when the table is built.
const murl_version& newer_murl();

// The murl that MURL_COMPAT_OLDER names; none when it is unset or empty.
// Throws fixture_error when it names no executable file: a leg that names a
// murl must run it, never skip.
std::optional<murl_version> older_murl();

// A murl running in the background, started by murl_run::start. Killed
// (SIGKILL) and reaped when released, unless it ended and was waited for.
class started_murl {
public:
    // Starts `spec` at once, its standard input reading `input` and its
    // output going to files of its own. Throws fixture_error when it cannot.
    started_murl(const platform::process_spec& spec, const std::string& input);
    ~started_murl();
    started_murl(started_murl&& other) noexcept;
    started_murl(const started_murl&) = delete;
    started_murl& operator=(const started_murl&) = delete;
    started_murl& operator=(started_murl&&) = delete;

    // Its pid; 0 once it was waited for.
    pid_t pid() const noexcept { return pid_; }

    // Waits at most `limit` for it to end, and returns its exit code (minus
    // the signal's number when a signal ended it) and what it wrote. Kills it
    // and throws fixture_error when it does not end in time. Once only.
    handoff_integration::captured_output wait(
        std::chrono::steady_clock::duration limit = run_limit);

    // Whether it has ended, without waiting; wait() then returns at once.
    bool has_ended();

    // SIGKILL, at once; wait() then tells how it ended.
    void kill() const noexcept;

private:
    handoff_integration::temporary_directory streams_;
    std::string label_;
    pid_t pid_ = 0;
    std::optional<int> status_;  // the wait status, once it has ended
};

// One run of a murl in a sandbox home, written as a cli_command is.
class murl_run {
public:
    murl_run(const murl_version& murl, const std::filesystem::path& home);

    murl_run& env(std::string name, std::string value);
    murl_run& arg(std::string argument);
    murl_run& args(std::initializer_list<std::string_view> arguments);
    // The bytes standard input holds (empty: at end of file at once).
    murl_run& input(std::string bytes);

    started_murl start() const;
    // start(), then wait() with run_limit.
    handoff_integration::captured_output run() const;

private:
    handoff_integration::cli_command command_;
    std::filesystem::path program_;
    std::string input_;
};

// Waits until registration `id` of the sandbox home has a listener: its
// `ready` is there and its info.json says "state":"listener", with a pid that
// is not `other_than` (give a relay, whose own registration comes first).
// Nothing more is read of it: whether the other murl can is what a row asks.
// False when `by`, the murl that is to listen or relay, ends first, or after
// run_limit.
bool is_listening(const std::filesystem::path& home, std::string_view id, started_murl& by,
                  pid_t other_than = 0);

// Whether the environment of the running process `pid` holds `entry`
// (`NAME=value`), read from /proc.
bool environment_holds(pid_t pid, std::string_view entry);

}  // namespace compat
