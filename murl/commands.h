// murl's commands, one file each. Each takes what the start-up found and its
// own options, writes its output, and returns the exit code; failures are
// thrown as murl::failure (murl/failure.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "murl/handoff_switches.h"
#include "murl/home_directories.h"
#include "murl/output.h"

namespace murl {

// What every command may need, gathered once at start-up.
struct invocation {
    std::vector<std::string> arguments;  // the command line, program name first
    handoff_switches switches;
    home_directories homes;
    std::optional<std::filesystem::path> newer_murl;  // murl::find_newer_murl
};

// Every command that prints takes --json: one JSON object per line instead
// of text (murl/json_output.h), with the same exit codes and the same words
// on standard error. The printer `out` is the one --json chose
// (murl/output.h): a command hands it its records.

struct list_options {
    bool json = false;
};

// `murl list`: one line per registration on standard output, in byte order
// of the agent ids,
//   <id> state=<state> pid=<pid> alive=<yes|no> messages=<n>
// or `<id> state=none messages=<n>` for one without a descriptor (messages
// sent to an agent that never listened), or `<id> state=broken: <why>` for
// one that cannot be read (exit code 1); with --json, one object each,
//   {"type":"registration","id":..,"state":..,"pid":..,"alive":..,
//    "messages":..,"error":..}
// (state, pid and alive null without a descriptor; state "broken", error the
// reason and the others null for one that cannot be read; error null
// otherwise). "No murls." on standard error when there is none.
int run_list(const invocation& context, const list_options& options, printer& out);

struct whoami_options {
    bool json = false;
};

// `murl whoami`: the agent id in use, the host's `last_used` entry of
// `.claude/LIVE_AGENT_IDS.json`, on standard output (--json:
// {"type":"agent_in_use","id":..}); exit code 1 when the host names none, or
// names one that is not a valid agent id (murl/agent_id.h).
int run_whoami(const invocation& context, const whoami_options& options, printer& out);

struct send_options {
    std::string id;
    // Joined with blanks into the message text; no words: standard input.
    std::optional<std::vector<std::string>> words;
    bool json = false;
};

// `murl send <id> [<text>...]`: puts a message into the agent's inbox and
// prints its name (--json: {"type":"queued","to":<id>,"name":..,"sent":..,
// "bytes":..}).
int run_send(const invocation& context, const send_options& options, printer& out);

struct ack_options {
    std::string id;
    std::vector<std::string> messages;
};

// `murl ack <id> <message>...`: removes the messages; exit code 1 when one of
// them is not there (the others are removed all the same).
int run_ack(const invocation& context, const ack_options& options);

inline constexpr int default_pulse_seconds = 30;
inline constexpr int max_pulse_seconds = 3600;

struct poll_options {
    std::string id;
    std::string mode;  // "listen"
    bool psyche = false;
    int pulse_seconds = default_pulse_seconds;
    bool setup = false;
    bool json = false;
};

// `murl poll <id> listen [--psyche] [--pulse-interval <s>] [--setup] [--json]`:
// listens for `id` for at most one pulse; see the command's help (poll_footer
// in cli.cpp) for the whole behaviour. With --json each message is a
// "message" object (murl/json_output.h), and the pulse ends with one
// {"type":"pulse","outcome":..} object: "messages" (with "messages":<n>, the
// number printed), "trigger" (PULSE_TRIGGER, --psyche) or "elapsed" (exit
// code 3).
int run_poll(const invocation& context, const poll_options& options, printer& out);

}  // namespace murl
