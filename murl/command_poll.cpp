// `murl poll <id> listen [--psyche] [--pulse-interval <s>] [--setup] [--json]`:
// registers as the listener for `id` and listens for at most one pulse; its
// --help (poll_footer below) says the whole behaviour.
#include <chrono>
#include <iostream>

#include <CLI/CLI.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/handoff_steps.h"
#include "murl/poll_delivery.h"
#include "murl/poll_options.h"
#include "murl/usage.h"
#include "platform/environment.h"
#include "platform/error_text.h"
#include "platform/utf8_path.h"

namespace murl {
namespace {

void validate(const poll_options& options) {
    require_valid_agent_id(options.id);
    if (options.mode != "listen") {
        throw make_usage_failure("poll " + options.id + ": unknown mode '" + options.mode + "'",
                                 "expected 'listen'");
    }
    if (options.pulse_seconds < 1 || options.pulse_seconds > max_pulse_seconds) {
        throw make_usage_failure(
            "--pulse-interval " + std::to_string(options.pulse_seconds),
            "expected whole seconds from 1 to " + std::to_string(max_pulse_seconds));
    }
}

// Names an entry that was in the way of the registration's files.
void say_replaced(const std::string& id, const store::replaced_entry& replaced) {
    const std::string what = "poll " + id + ": " + platform::utf8_from_path(replaced.entry);
    const std::string kind = replaced.kind == platform::entry_kind::link        ? "a link"
                             : replaced.kind == platform::entry_kind::directory ? "a folder"
                                                                                : "no regular file";
    report(failure(what, "was " + kind + "; " +
                             (replaced.moved_to
                                  ? "moved aside to " + platform::utf8_from_path(*replaced.moved_to)
                                  : std::string("replaced"))),
           std::cerr);
}

// --setup: moves the messages already in the inbox to the archive, as many as
// can be moved; each that cannot stays and is named, and listening goes on.
void archive_earlier_messages(const store::registration& registration, const store::inbox& box) {
    const std::string command = "poll " + registration.id();
    try {
        const auto held = registration.lock();
        const auto archived = box.archive_all(registration.make_archive());
        for (const store::refused_entry& entry : archived.left) {
            report(failure(command + ": message '" + entry.name + "' not archived",
                           platform::error_text(entry.why)),
                   std::cerr);
        }
        if (archived.folder) {
            note(command + ": earlier messages moved to " +
                     platform::utf8_from_path(*archived.folder),
                 std::cerr);
        }
    } catch (const store::error& error) {
        report(failure(error, command + ": earlier messages not archived"), std::cerr);
    }
}

// Registers this process as the listener for `id` and returns its listener
// lock; throws the failure "DUPLICATE:<id>" when another listener runs.
platform::file_lock register_listener(const invocation& context,
                                      const store::registration& registration,
                                      const std::string& id) {
    auto claim = registration.claim(
        store::listener_info_for(id, platform::environment_value("MURL_SESSION_ID").value_or("")),
        context.switches.handoff_child);
    for (const store::replaced_entry& replaced : claim.replaced) {
        say_replaced(id, replaced);
    }
    if (claim.running_listener) {
        throw failure("DUPLICATE:" + id, "a listener for " + id + " is already running (pid " +
                                             std::to_string(*claim.running_listener) + ")");
    }
    return std::move(*claim.listener_lock);
}

// Hands the listener's agent id to `newer`: defers to the wrapper when there
// is one, and relays otherwise. No result when the relay could not start and
// this murl listens on.
//
// The relay lets go of its listener lock before it starts the newer murl,
// which claims the registration and takes the lock itself. The relay cannot
// keep it for the child: it stands in for the child until the child ends, so
// a child waiting for it would wait out its bound and fail. Nor can it hand
// the locked file over, since the child (a shim, an earlier murl) may know
// nothing of it. Between the two, the registration is held by no one, and a
// listener that starts then may take it: the child is then refused as a
// duplicate, the relay ends with its code, and there is still one listener.
std::optional<int> relay_or_defer(const invocation& context, const poll_options& options,
                                  const std::filesystem::path& newer,
                                  const store::registration& registration,
                                  registration_hold& hold) {
    if (context.switches.under_wrapper) {
        return defer_to_wrapper(options.id, newer);
    }
    hold.hand_over();
    if (const auto code = relay_to_newer(options, newer)) {
        return code;
    }
    // The newer murl did not start: this one listens on, if the id is still free.
    hold.take_back(register_listener(context, registration, options.id));
    return std::nullopt;
}

int run_poll(const invocation& context, const poll_options& options, printer& out) {
    validate(options);
    if (context.newer_murl && context.switches.under_wrapper) {
        return defer_to_wrapper(options.id, *context.newer_murl);
    }

    const auto root = context.homes.open_store(store::data_root::create::yes);
    const store::registration registration = root->make_registration(options.id);
    store::inbox box = registration.make_inbox();
    registration_hold hold(registration, register_listener(context, registration, options.id));

    if (options.setup) {
        archive_earlier_messages(registration, box);
    }
    if (context.newer_murl) {
        if (const auto code =
                relay_or_defer(context, options, *context.newer_murl, registration, hold)) {
            return *code;
        }
    }

    if (const store::message_pass pass = deliver_messages(
            options.id, registration, hold, box, std::chrono::seconds(options.pulse_seconds), out);
        pass.delivered > 0) {
        out.pulse(options.id, {.how = pulse_record::outcome::messages,
                               .messages = pass.delivered,
                               .left = pass.left});
        return exit_status::ok;
    }
    // A newer murl may have been installed while this one waited.
    if (const auto newer = find_newer_murl(context.homes, context.switches)) {
        if (const auto code = relay_or_defer(context, options, *newer, registration, hold)) {
            return *code;
        }
    }
    if (options.psyche) {
        out.pulse(options.id, {.how = pulse_record::outcome::trigger});
        return exit_status::ok;
    }
    out.pulse(options.id, {.how = pulse_record::outcome::elapsed});
    return exit_status::pulse_elapsed;
}

constexpr const char* poll_footer =
    R"(Registers as the listener for <id>, refusing with "DUPLICATE:<id>" (exit 1)
while another listener for it runs. Then prints the messages waiting in the
inbox, oldest first, each as "MESSAGE:<name> bytes=<n>", a line break and its
text, and ends (exit 0): at most 1000 in a pulse, and how many more wait for
the next one on standard error. Printing removes nothing: a message stays in
the inbox, and is printed again by the next poll, until 'murl ack' removes it
or a --setup moves it to the archive. When none comes within the pulse:
"PULSE_TRIGGER" with --psyche (exit 0), exit code 3 without. When a newer murl
is installed: under a wrapper "HANDOFF_DEFER:<id>" (exit 2); otherwise
"HANDOFF:<id> target=<path>" and the newer murl listens in its place with the
same options but --setup: this poll then ends with its exit code, or 128+n
when a signal n ended it, passes SIGINT, SIGTERM, SIGHUP and SIGQUIT on to it,
and takes it along when killed outright. A listener whose listener.lock,
registration or murlery is removed, moved or replaced while it listens prints
nothing more and ends (exit 1), since another listener may register then.

With --json, each message is one line holding one JSON object,
  {"type":"message","id":<id>,"name":<name>,"sent":<time>,"sent_ns":<ns>,
   "bytes":<n>,"text":<text>,"base64":null,"nul_filled":0}
"sent" being the time in the name murl gave it (RFC 3339, UTC, to the
nanosecond; null for a name that holds none) and "sent_ns" the same time in
nanoseconds since 1970; "base64" holds the bytes in place of "text" (then
null) when they are not UTF-8, and "nul_filled" counts those that could not
be read and were sent as NUL. The pulse then ends with one more line,
{"type":"pulse","id":<id>,"outcome":<o>,"messages":<n>,"left":<n>}: "messages"
(with the count printed, and how many wait for the next pulse),
"trigger" (in place of PULSE_TRIGGER) or "elapsed" (exit code 3). A message's
text can hold a line that looks like a "MESSAGE:" header or "PULSE_TRIGGER"; in
this output it cannot, so a program should read this one.

Examples:
  murl poll bob listen                      wait up to 30 s for bob's messages
  murl poll bob listen --psyche --pulse-interval 5 --json
                                            one JSON object a line, for programs)";

command_run define_poll(CLI::App& poll, bool& json) {
    auto options = std::make_shared<poll_options>();
    poll.add_option("id", options->id, "The agent id to listen for")->required();
    poll.add_option("mode", options->mode, "The listening mode: listen")->required();
    for (const poll_option_row& row : poll_option_rows) {
        if (const auto* flag = std::get_if<bool poll_options::*>(&row.value)) {
            poll.add_flag(row.name, (*options).**flag, row.help);
        } else {
            int& number = (*options).*std::get<int poll_options::*>(row.value);
            poll.add_option(row.name, number, row.help)->default_val(number);
        }
    }
    // The printer is chosen from --json before the command runs.
    poll.callback([options, &json] { json = options->json; });
    return [options](const invocation& context, printer& out) {
        // A run that may forward at start-up looked for a newer murl then;
        // one that may not looks now, since only poll relays.
        invocation here = context;
        if (!may_forward_at_start_up(context.switches)) {
            here.newer_murl = find_newer_murl(context.homes, context.switches);
        }
        return run_poll(here, *options, out);
    };
}

}  // namespace

extern const command poll_command{"poll", "Listen for an agent id for one pulse", poll_footer,
                                  false, define_poll};

}  // namespace murl
