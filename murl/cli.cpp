#include "murl/cli.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/handoff_steps.h"
#include "murl/standard_output.h"
#include "murl/suggestion.h"
#include "platform/parent_death.h"
#include "platform/standard_streams.h"

namespace murl {
namespace {

constexpr const char* footer = R"(Exit codes:
  0   done; poll also when it printed messages and named on standard error
      others that it could not deliver (not a regular file, unreadable)
  1   failed, a refused duplicate listener included ("DUPLICATE:<id>"),
      ack named something that is no message in the inbox or that it could
      not remove (each is named; the other names are still removed), list showed a registration as "state=broken" (the
      others are still listed), or standard output could not be written
      ("murl: writing standard output: <why>"; a message sent or printed
      stays in its inbox all the same)
  2   poll under a wrapper left the switch to a newer murl ("HANDOFF_DEFER:<id>")
  3   poll without --psyche waited one pulse and no message came
  64  the command line was not understood (an unknown command, an invalid
      agent id, a bad option); a mistyped command or option is named with
      the closest one (at most 2 edits, and 1 for every 2 letters typed)

Agent ids are 1 to 64 letters, digits, '.', '_' and '-', starting with a letter
or digit and not ending in '.'; names that Windows keeps for devices (CON, PRN,
AUX, NUL, COM0-COM9, LPT0-LPT9, in any case, with or without an extension) are
refused on every platform, so that a store can move between them.

Messages live in <data root>/murlery/<id>/inbox, one regular file each, under
a name as murl gives them: letters, digits, '.', '_' and '-', ending in
".msg", at most 64 MiB. Anything else there is left alone. A message is on
storage before send prints its name. No link below the data root is ever
followed, and what murl makes there is the user's alone (folders 0700, files
0600). A folder or lock file of the store that another user owns, or that
others may write, is refused with its owner and mode, never used: a data root
is one user's alone.

Text that murl echoes in its diagnostics (ids, paths, arguments) shows control
characters and bytes that are not UTF-8 as \xNN: ESC reads \x1b.

Output for programs: list, whoami, send and poll take --json, and then print
one JSON object per line, each with a "type" member ("registration",
"agent_in_use", "queued", "message", "pulse"), with the same exit codes and
the same words on standard error. 'murl <command> --help' names the members.

Environment:
  HOME                      the home holding the host's .claude
                            (on Windows USERPROFILE first, then HOME)
  TREL_HOME                 murl's data root (default <home>/.trel); an
                            absolute path without '.' or '..' components,
                            anything else is refused (exit 1). murl creates
                            the data root, never a directory above it: a
                            missing home is an error (exit 1)
  TREL_TRAMPOLINE_GUARD=1   never hand the command line over to a newer murl
                            at start-up (set on the murl such a handover runs)
  MURL_HANDOFF_CHILD=1      started by a listener handing its id over: hands
                            off no further, and ends with that listener
  MURL_RELAY_PID            set with it: the pid of that listener; a murl
                            that no longer has it above itself ends at once
  MURL_UNDER_WRAPPER=1      a wrapper switches to a newer murl itself: no
                            handover at start-up, poll defers (exit 2)
  MURL_SESSION_ID           recorded in a listener's registration

A newer murl is one installed through the host's plugin (the trel@quarn entry
of <home>/.claude/plugins/installed_plugins.json) that is not this one. A
handoff is one hop: a murl started by one (MURL_HANDOFF_CHILD=1) hands off no
further. A manifest that is not a regular file, or is larger than 1 MiB,
offers no newer murl, and murl says so in one line on standard error.)";

constexpr const char* list_footer =
    R"(With --json, one line per registration holding one JSON object,
  {"type":"registration","id":<id>,"state":<state>,"pid":<pid>,"alive":<bool>,
   "messages":<n>,"error":null}
with null state, pid and alive for an id that never listened ("state=none"),
and "state":"broken", the reason in "error" and null pid, alive and messages
for a registration that cannot be read (exit code 1).)";

constexpr const char* send_footer =
    R"(From the id on, every word is message text, taken as it is: words that look
like options ("--help", "-h", "--json") are text too: murl's options go before
the id ('murl send --help', 'murl send --json bob hi'). A "--" right after the id
only marks where the text begins and is dropped ('murl send bob -- -x' sends
"-x"); a later "--" is text. Without text words, the message is standard input,
every byte of it.)";

constexpr const char* poll_footer =
    R"(Registers as the listener for <id>, refusing with "DUPLICATE:<id>" (exit 1)
while another listener for it runs. Then prints the messages waiting in the
inbox, oldest first, each as "MESSAGE:<name> bytes=<n>", a line break and its
text, and ends (exit 0): at most 1000 in a pulse, and how many more wait for
the next one on standard error. Printing removes nothing: a message stays in the inbox, and is
printed again by the next poll, until 'murl ack' removes it or a --setup moves
it to the archive. When none comes within the pulse: "PULSE_TRIGGER" with
--psyche (exit 0), exit code 3 without. When a newer murl is installed: under a
wrapper "HANDOFF_DEFER:<id>" (exit 2); otherwise "HANDOFF:<id> target=<path>"
and the newer murl listens in its place with the same options but --setup:
this poll then ends with its exit code, or 128+n when a signal n ended it,
passes SIGINT, SIGTERM, SIGHUP and SIGQUIT on to it, and takes it along when
killed outright. A listener whose listener.lock, registration or murlery is
removed, moved or replaced while it listens prints nothing more and ends
(exit 1), since another listener may register then.

With --json, each message is one line holding one JSON object,
  {"type":"message","name":<name>,"sent":<time>,"bytes":<n>,"text":<text>}
"sent" being the time in the name murl gave it (RFC 3339, UTC, to the
nanosecond; null for a name that holds none), "base64" in place of "text" when
the bytes are not UTF-8, and "nul_filled":<k> last when k of them could not be
read and were sent as NUL. The pulse then ends with one more line,
{"type":"pulse","outcome":<o>}: "messages" (with "messages":<count printed>,
and "left":<count> when more wait for the next pulse),
"trigger" (in place of PULSE_TRIGGER) or "elapsed" (exit code 3). A message's
text can hold a line that looks like a "MESSAGE:" header or "PULSE_TRIGGER"; in
this output it cannot, so a program should read this one.)";

// What the options of the commands are read into.
struct option_values {
    list_options list;
    whoami_options whoami;
    send_options send;
    ack_options ack;
    poll_options poll;
};

// One row per command: adding a command is adding a row.
struct command {
    const char* name;
    const char* help;
    const char* footer;  // the end of the command's --help, or nothing
    void (*define_options)(CLI::App& command, option_values& values);
    int (*run)(const invocation& context, const option_values& values, printer& out);
};

const command commands[] = {
    {"list", "List the registered agent ids and their listeners", list_footer,
     [](CLI::App& list, option_values& values) {
         list.add_flag("--json", values.list.json,
                       "Print each registration as a JSON object on a line of its own "
                       "(see below)");
     },
     [](const invocation& context, const option_values& values, printer& out) {
         return run_list(context, values.list, out);
     }},
    {"whoami", "Print the agent id the host has in use", nullptr,
     [](CLI::App& whoami, option_values& values) {
         whoami.add_flag("--json", values.whoami.json,
                         "Print it as a JSON object on one line: type \"agent_in_use\", id");
     },
     [](const invocation& context, const option_values& values, printer& out) {
         return run_whoami(context, values.whoami, out);
     }},
    {"send", "Put a message into an agent's inbox and print the message's name", send_footer,
     [](CLI::App& send, option_values& values) {
         send.add_flag("--json", values.send.json,
                       "Print a JSON object on one line naming the message queued: type "
                       "\"queued\", to, name, sent, bytes (before the id: after it, it is text)");
         // Options only before the id: from the id on, every word is the message's.
         send.positionals_at_end();
         send.add_option("id", values.send.id, "The receiving agent id")->required();
         send.add_option("text", values.send.words,
                         "The message text, its words joined by blanks (default: standard input)");
     },
     [](const invocation& context, const option_values& values, printer& out) {
         return run_send(context, values.send, out);
     }},
    {"ack", "Remove messages from an agent's inbox once they are handled", nullptr,
     [](CLI::App& ack, option_values& values) {
         ack.add_option("id", values.ack.id, "The agent id")->required();
         ack.add_option("message", values.ack.messages, "Message names, as poll prints them")
             ->required();
     },
     [](const invocation& context, const option_values& values, printer&) {
         return run_ack(context, values.ack);
     }},
    {"poll", "Listen for an agent id for one pulse", poll_footer,
     [](CLI::App& poll, option_values& values) {
         poll.add_option("id", values.poll.id, "The agent id to listen for")->required();
         poll.add_option("mode", values.poll.mode, "The listening mode: listen")->required();
         poll.add_flag("--psyche", values.poll.psyche,
                       "When the pulse passes, print PULSE_TRIGGER and exit 0");
         poll.add_option("--pulse-interval", values.poll.pulse_seconds,
                         "Seconds to wait for a message (1 to 3600)")
             ->default_val(default_pulse_seconds);
         poll.add_flag("--setup", values.poll.setup,
                       "Start afresh: move the messages already in the inbox to archive/");
         poll.add_flag("--json", values.poll.json,
                       "Print each message, and then how the pulse ended, as a JSON object on a "
                       "line of its own (see below)");
     },
     [](const invocation& context, const option_values& values, printer& out) {
         return run_poll(context, values.poll, out);
     }},
};

void define_commands(CLI::App& app, option_values& values) {
    app.require_subcommand(1);
    app.set_version_flag("--version", "murl " MURL_VERSION);
    for (const command& row : commands) {
        CLI::App* added = app.add_subcommand(row.name, row.help);
        if (row.footer != nullptr) {
            added->footer(row.footer);
        }
        row.define_options(*added, values);
    }
    // Last, so that the subcommands do not take it over.
    app.footer(footer);
}

// A "--" right after the id only marks where the text begins.
void drop_text_separator(send_options& send) {
    if (send.words && !send.words->empty() && send.words->front() == "--") {
        send.words->erase(send.words->begin());
        if (send.words->empty()) {
            send.words.reset();
        }
    }
}

// The options `command` takes, as a user types them: "-h", "--psyche".
std::vector<std::string> option_names(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_snames()) {
            names.push_back("-" + name);
        }
        for (const std::string& name : option->get_lnames()) {
            names.push_back("--" + name);
        }
    }
    return names;
}

std::string joined(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : separator) + word;
    }
    return text;
}

// A word of the command line that murl did not expect, and the option of
// its command that it may have been meant as.
struct unexpected_word {
    std::string word;
    std::optional<std::string> meant;
};

// The words that `command` did not expect, in the order they were given
// (CLI11's own message lists them the other way round), each with the
// option of `command` closest to it.
void add_unexpected(const CLI::App& command, std::vector<unexpected_word>& words) {
    const std::vector<std::string> options = option_names(command);
    for (std::string& word : command.remaining()) {
        auto meant = closest_option(word, options);
        words.push_back({std::move(word), std::move(meant)});
    }
}

// "; did you mean '--psyche'?", naming the word each suggestion is for when
// more than one word was unexpected; nothing without a suggestion.
std::string suggestions(const std::vector<unexpected_word>& words) {
    std::vector<std::string> meant;
    for (const unexpected_word& word : words) {
        if (word.meant) {
            meant.push_back("'" + *word.meant + "'" +
                            (words.size() == 1 ? "" : " for '" + word.word + "'"));
        }
    }
    return meant.empty() ? "" : "; did you mean " + joined(meant, ", ") + "?";
}

// What to say about a command line that CLI11 refused. Words that were not
// expected come first, since they are most often what made the rest fail (a
// mistyped option leaves its value to be taken as the id): they are listed as
// given, with the closest option for each that looks like a mistyped one. An
// unknown or missing command is named, with the closest command and the
// commands there are. Anything else as CLI11 puts it.
std::string explain(const CLI::App& app, const CLI::ParseError& error) {
    std::vector<std::string> names;
    for (const command& row : commands) {
        names.emplace_back(row.name);
    }
    const std::string the_commands = "the commands are " + joined(names, ", ");
    const auto chosen = app.get_subcommands();
    if (chosen.empty()) {
        const auto words = app.remaining();
        if (words.empty()) {
            return "a command is required; " + the_commands;
        }
        // A word that is no option was meant as the command; an option
        // before any command, as one of murl's own.
        const auto word = std::find_if(words.begin(), words.end(), [](const std::string& given) {
            return !given.starts_with('-');
        });
        if (word == words.end()) {
            const auto meant = closest_option(words.front(), option_names(app));
            return "'" + words.front() + "' is not an option" +
                   (meant ? "; did you mean '" + *meant + "'?" : ";") + " " + the_commands;
        }
        const auto meant = closest_word(*word, names);
        return "'" + *word + "' is not a command" +
               (meant ? "; did you mean '" + names[*meant] + "'?" : ";") + " " + the_commands;
    }
    std::vector<unexpected_word> words;
    add_unexpected(app, words);  // before the command, so given first
    for (const CLI::App* command : chosen) {
        add_unexpected(*command, words);
    }
    if (words.empty()) {
        return error.what();
    }
    std::vector<std::string> given;
    given.reserve(words.size());
    for (const unexpected_word& word : words) {
        given.push_back(word.word);
    }
    return std::string(words.size() == 1 ? "The following argument was not expected: "
                                         : "The following arguments were not expected: ") +
           joined(given, " ") + suggestions(words);
}

int dispatch(const CLI::App& app, const option_values& values, const invocation& context) {
    // The one place the form of the output is chosen: only the command given
    // has its --json set.
    const bool json =
        values.list.json || values.whoami.json || values.send.json || values.poll.json;
    const auto out =
        json ? make_json_printer(std::cout, std::cerr) : make_text_printer(std::cout, std::cerr);
    for (const command& row : commands) {
        if (app.got_subcommand(row.name)) {
            return row.run(context, values, *out);
        }
    }
    throw failure("command line", "no command");  // require_subcommand(1) rules this out
}

// Runs `step` and returns its exit code; what it throws is reported on
// standard error instead, with the exit code of the failure.
template <typename Step>
int reporting_failures(const Step& step) {
    try {
        return step();
    } catch (const failure& error) {
        return report(error, std::cerr);
    } catch (const store::error& error) {
        return report(failure(error), std::cerr);
    } catch (const std::exception& error) {
        return report(failure("internal error", error.what()), std::cerr);
    }
}

// Whether this run may forward its command line to a newer murl at start-up.
bool may_forward(const handoff_switches& switches) {
    return !switches.trampoline_guard && !switches.under_wrapper;
}

// What a run learns before its command line is parsed; here, before the
// parser, standard output or anything else a forwarded run would throw away,
// the forward to a newer murl happens, when there is one and neither switch
// holds it back. Without a forward only poll has a use for the newer murl, so
// a run that may not forward leaves the lookup to poll (see run_command_line).
invocation start_up(const std::vector<std::string>& arguments) {
    invocation context{
        .arguments = arguments,
        .switches = read_handoff_switches(),
        .homes = resolve_home_directories(),
        .newer_murl = std::nullopt,
    };
    // A handoff child ends with the relay that stands for it; one whose relay
    // ended before this could be asked ends now, before it takes the id.
    if (context.switches.handoff_child) {
        const auto relay = read_relay_pid();
        if (!platform::end_with_parent(relay)) {
            throw failure("handoff child", "the murl that relayed to it (pid " +
                                               std::to_string(*relay) +
                                               ") has ended; not listening in its place");
        }
    }
    if (may_forward(context.switches)) {
        context.newer_murl = find_newer_murl(context.homes, context.switches);
        if (context.newer_murl) {
            forward_at_start_up(*context.newer_murl, arguments);
        }
    }
    return context;
}

int run_command_line(invocation& context) {
    CLI::App app("Vozazud murl messaging", "murl");
    option_values values;
    define_commands(app, values);
    std::vector<const char*> argv;
    argv.reserve(context.arguments.size() + 1);
    for (const std::string& argument : context.arguments) {
        argv.push_back(argument.c_str());
    }
    if (argv.empty()) {
        argv.push_back("murl");
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp& request) {
        return app.exit(request);
    } catch (const CLI::CallForAllHelp& request) {
        return app.exit(request);
    } catch (const CLI::CallForVersion& request) {
        return app.exit(request);
    } catch (const CLI::ParseError& error) {
        const int code = report(make_usage_failure("command line", explain(app, error)), std::cerr);
        note("Run 'murl --help' for the commands and their options.", std::cerr);
        return code;
    }
    drop_text_separator(values.send);
    if (app.got_subcommand("poll") && !may_forward(context.switches)) {
        context.newer_murl = find_newer_murl(context.homes, context.switches);
    }
    return dispatch(app, values, context);
}

}  // namespace

int run(const std::vector<std::string>& arguments) {
    platform::use_binary_standard_streams();
    // A reader of standard output that went away is a failed write, said
    // in words and exit code 1 (murl::standard_output), as any other is.
    platform::report_broken_pipes();
    std::optional<invocation> context;
    const int failed = reporting_failures([&] {
        context = start_up(arguments);
        return exit_status::ok;
    });
    if (!context) {
        return failed;
    }
    standard_output output;
    const int code = reporting_failures([&] { return run_command_line(*context); });
    try {
        output.finish();
    } catch (const failure& error) {
        return report(error, std::cerr);
    }
    return code;
}

}  // namespace murl
