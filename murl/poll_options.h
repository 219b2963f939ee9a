// The options of `murl poll`, named once: what each is read into, its help,
// and whether a relayed listener gets it. The command line (murl/command_poll.cpp)
// is defined from these rows, and the command line of a relayed listener
// (murl::handoff_child_arguments) is made from them, so that a new option is
// one member and one row.
#pragma once

#include <string>
#include <variant>

namespace murl {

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

// One option of poll that a user may give (the id and the mode are
// positionals, always passed on).
struct poll_option_row {
    const char* name;  // as typed: "--psyche"
    const char* help;
    // The member it is read into: a flag, or a whole number that defaults to
    // the member's initial value.
    std::variant<bool poll_options::*, int poll_options::*> value;
    // Whether a relayed listener is started with it: every one but --setup,
    // which would archive the inbox handed over.
    bool passed_on;
};

// In the order `murl poll --help` lists them, and a relay passes them on.
inline constexpr poll_option_row poll_option_rows[] = {
    {"--psyche", "When the pulse passes, print PULSE_TRIGGER and exit 0", &poll_options::psyche,
     true},
    {"--pulse-interval", "Seconds to wait for a message (1 to 3600)", &poll_options::pulse_seconds,
     true},
    {"--setup", "Start afresh: move the messages already in the inbox to archive/",
     &poll_options::setup, false},
    {"--json",
     "Print each message, and then how the pulse ended, as a JSON object on a line of its own "
     "(see below)",
     &poll_options::json, true},
};

}  // namespace murl
