#include "murl/cli.h"

#include <exception>
#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/handoff_steps.h"
#include "murl/standard_output.h"
#include "platform/standard_streams.h"

namespace murl {
namespace {

constexpr const char* footer = R"(Exit codes:
  0   done; poll also when it printed messages and named on standard error
      others that it could not deliver (not a regular file, unreadable)
  1   failed, a refused duplicate listener included ("DUPLICATE:<id>"),
      ack named something that is no message in the inbox (the other names
      are still removed), list showed a registration as "state=broken" (the
      others are still listed), or standard output could not be written
      ("murl: writing standard output: <why>"; a message sent or printed
      stays in its inbox all the same)
  2   poll under a wrapper left the switch to a newer murl ("HANDOFF_DEFER:<id>")
  3   poll without --psyche waited one pulse and no message came
  64  the command line was not understood (an unknown command, an invalid
      agent id, a bad option)

Agent ids are 1 to 64 letters, digits, '.', '_' and '-', starting with a letter
or digit and not ending in '.'; names that Windows keeps for devices (CON, PRN,
AUX, NUL, COM0-COM9, LPT0-LPT9, in any case, with or without an extension) are
refused on every platform, so that a store can move between them.

Messages live in <data root>/murlery/<id>/inbox, one regular file each, under
a name as murl gives them: letters, digits, '.', '_' and '-', ending in
".msg", at most 64 MiB. Anything else there is left alone. A message is on
storage before send prints its name.

Text that murl echoes in its diagnostics (ids, paths, arguments) shows control
characters and bytes that are not UTF-8 as \xNN: ESC reads \x1b.

Environment:
  HOME                      the home holding the host's .claude
                            (on Windows USERPROFILE first, then HOME)
  TREL_HOME                 murl's data root (default <home>/.trel); an
                            absolute path, a relative one is refused (exit 1).
                            murl creates the data root, never a directory
                            above it: a missing home is an error (exit 1)
  TREL_TRAMPOLINE_GUARD=1   never hand the command line over to a newer murl
                            at start-up (set on the murl such a handover runs)
  MURL_HANDOFF_CHILD=1      started by a listener handing its id over: hands
                            off no further
  MURL_UNDER_WRAPPER=1      a wrapper switches to a newer murl itself: no
                            handover at start-up, poll defers (exit 2)
  MURL_SESSION_ID           recorded in a listener's registration

A newer murl is one installed through the host's plugin (the trel@quarn entry
of <home>/.claude/plugins/installed_plugins.json) that is not this one. A
handoff is one hop: a murl started by one (MURL_HANDOFF_CHILD=1) hands off no
further. A manifest that is not a regular file, or is larger than 1 MiB,
offers no newer murl, and murl says so in one line on standard error.)";

constexpr const char* send_footer =
    R"(From the id on, every word is message text, taken as it is: words that look
like options ("--help", "-h", "--setup") are text too, and help is given only
when asked for before the id ('murl send --help'). A "--" right after the id
only marks where the text begins and is dropped ('murl send bob -- -x' sends
"-x"); a later "--" is text. Without text words, the message is standard input,
every byte of it.)";

constexpr const char* poll_footer =
    R"(Registers as the listener for <id>, refusing with "DUPLICATE:<id>" (exit 1)
while another listener for it runs. Then prints every message waiting in the
inbox, each as "MESSAGE:<name> bytes=<n>", a line break and its text, and ends
(exit 0). Printing removes nothing: a message stays in the inbox, and is
printed again by the next poll, until 'murl ack' removes it or a --setup moves
it to the archive. When none comes within the pulse: "PULSE_TRIGGER" with
--psyche (exit 0), exit code 3 without. When a newer murl is installed: under a
wrapper "HANDOFF_DEFER:<id>" (exit 2); otherwise "HANDOFF:<id> target=<path>"
and the newer murl listens in its place with the same options but --setup:
this poll then ends with its exit code, or 128+n when a signal n ended it,
passes SIGINT, SIGTERM, SIGHUP and SIGQUIT on to it, and takes it along when
killed outright.)";

struct parsed_command_line {
    CLI::App* list_command = nullptr;
    CLI::App* whoami_command = nullptr;
    CLI::App* send_command = nullptr;
    CLI::App* ack_command = nullptr;
    CLI::App* poll_command = nullptr;
    send_options send;
    ack_options ack;
    poll_options poll;
};

void define_commands(CLI::App& app, parsed_command_line& parsed) {
    app.require_subcommand(1);
    app.set_version_flag("--version", "murl " MURL_VERSION);

    parsed.list_command =
        app.add_subcommand("list", "List the registered agent ids and their listeners");

    parsed.whoami_command = app.add_subcommand("whoami", "Print the agent id the host has in use");

    parsed.send_command = app.add_subcommand(
        "send", "Put a message into an agent's inbox and print the message's name");
    parsed.send_command->footer(send_footer);
    // Options only before the id: from the id on, every word is the message's.
    parsed.send_command->positionals_at_end();
    parsed.send_command->add_option("id", parsed.send.id, "The receiving agent id")->required();
    parsed.send_command->add_option(
        "text", parsed.send.words,
        "The message text, its words joined by blanks (default: standard input)");

    parsed.ack_command =
        app.add_subcommand("ack", "Remove messages from an agent's inbox once they are handled");
    parsed.ack_command->add_option("id", parsed.ack.id, "The agent id")->required();
    parsed.ack_command
        ->add_option("message", parsed.ack.messages, "Message names, as poll prints them")
        ->required();

    auto& poll = parsed.poll;
    parsed.poll_command = app.add_subcommand("poll", "Listen for an agent id for one pulse");
    parsed.poll_command->footer(poll_footer);
    parsed.poll_command->add_option("id", poll.id, "The agent id to listen for")->required();
    parsed.poll_command->add_option("mode", poll.mode, "The listening mode: listen")->required();
    parsed.poll_command->add_flag("--psyche", poll.psyche,
                                  "When the pulse passes, print PULSE_TRIGGER and exit 0");
    parsed.poll_command
        ->add_option("--pulse-interval", poll.pulse_seconds,
                     "Seconds to wait for a message (1 to 3600)")
        ->default_val(default_pulse_seconds);
    parsed.poll_command->add_flag(
        "--setup", poll.setup, "Start afresh: move the messages already in the inbox to archive/");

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

// What to say about a command line that CLI11 refused: an unknown or missing
// command is named, with the commands there are; anything else as CLI11 puts it.
std::string explain(const CLI::App& app, const CLI::ParseError& error) {
    if (!app.get_subcommands().empty()) {
        return error.what();
    }
    std::string commands;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        commands += (commands.empty() ? "" : ", ") + command->get_name();
    }
    const auto words = app.remaining();
    if (words.empty()) {
        return "a command is required; the commands are " + commands;
    }
    return "'" + words.front() + "' is not a command; the commands are " + commands;
}

int dispatch(const parsed_command_line& parsed, const invocation& context) {
    if (*parsed.list_command) {
        return run_list(context);
    }
    if (*parsed.whoami_command) {
        return run_whoami(context);
    }
    if (*parsed.send_command) {
        return run_send(context, parsed.send);
    }
    if (*parsed.ack_command) {
        return run_ack(context, parsed.ack);
    }
    return run_poll(context, parsed.poll);
}

// Runs `step` and returns its exit code; what it throws is reported on
// standard error instead, with the exit code of the failure.
template <typename Step>
int reporting_failures(const Step& step) {
    try {
        return step();
    } catch (const failure& error) {
        return report(error, std::cerr);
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
    parsed_command_line parsed;
    define_commands(app, parsed);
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
        std::cerr << "murl: command line: " << printable(explain(app, error))
                  << "\nRun 'murl --help' for the commands and their options.\n";
        return exit_status::usage;
    }
    drop_text_separator(parsed.send);
    if (*parsed.poll_command && !may_forward(context.switches)) {
        context.newer_murl = find_newer_murl(context.homes, context.switches);
    }
    return dispatch(parsed, context);
}

}  // namespace

int run(const std::vector<std::string>& arguments) {
    platform::use_binary_standard_streams();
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
