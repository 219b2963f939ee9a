// `murl poll <id> listen [--psyche] [--pulse-interval <s>] [--setup] [--json]`:
// registers as the listener for `id` and listens for at most one pulse; its
// --help (poll_footer below) says the whole behaviour.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>
#include <thread>

#include <CLI/CLI.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/handoff_steps.h"
#include "murl/usage.h"
#include "platform/environment.h"
#include "platform/error_text.h"
#include "platform/utf8_path.h"

namespace murl {
namespace {

// A waiting listener sleeps until its inbox changes, and looks into it then;
// it also looks now and then whatever it was told (the safety look), since a
// notification can be lost (some network file systems send none). Without a
// watch (the system gives none, or MURL_NO_INBOX_WATCH=1 asks for none) it
// looks on a timer.
constexpr auto safety_look_interval = std::chrono::seconds(2);
constexpr auto timer_look_interval = std::chrono::milliseconds(100);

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

// Holds the registration for as long as the listener runs: its listener lock
// while it listens, and the release when it ends.
class registration_hold {
public:
    registration_hold(const store::registration& registration, platform::file_lock listener_lock)
        : registration_(registration), listener_lock_(std::move(listener_lock)) {}
    registration_hold(const registration_hold&) = delete;
    registration_hold& operator=(const registration_hold&) = delete;

    // Lets go of the listener lock, for the handoff child to take.
    void hand_over() { listener_lock_.reset(); }
    // Whether the lock held is still the one others see
    // (store::registration::holds).
    bool holds_lock() const { return listener_lock_ && registration_.holds(*listener_lock_); }
    // Holds the listener lock again, claimed anew.
    void take_back(platform::file_lock listener_lock) { listener_lock_ = std::move(listener_lock); }

    ~registration_hold() {
        // The lock first: release leaves alone a registration whose lock is held.
        listener_lock_.reset();
        try {
            registration_.release();
        } catch (const store::error& error) {
            report(failure(error, "poll " + registration_.id()), std::cerr);
        } catch (...) {
            // Nothing more can be said on the way out; the next listener
            // treats the leftover registration as stale.
        }
    }

private:
    const store::registration& registration_;
    std::optional<platform::file_lock> listener_lock_;
};

// Ends the listener when its lock is no longer the one others see: removed
// (a clean-up of what looked stale), replaced, or its registration moved. A
// second listener may have claimed the id by then, and two would print the
// same messages; ending here keeps one, and loses nothing, since a printed
// message stays until it is acknowledged.
void require_lock_held(const std::string& id, const store::registration& registration,
                       const registration_hold& hold) {
    if (!hold.holds_lock()) {
        throw failure("poll " + id,
                      "its lock " +
                          platform::utf8_from_path(registration.path() / "listener.lock") +
                          " was removed or replaced while it listened, so another listener may "
                          "run for " +
                          id + " now; this one ends (poll again to listen)");
    }
}

// Waits up to `pulse` for messages, and prints the messages waiting as soon
// as there are any, one at a time as each is read, at most
// store::max_messages_per_pass of them. Returns how many it printed and how
// many it left for the next pulse. Each entry that cannot be delivered is
// named on standard error, once, and does not keep the others back. Before
// each look and each message it checks that it still holds the
// registration's lock (require_lock_held), and before each look that `box`
// is still the registration's inbox: one removed or moved away is made and
// watched anew.
store::message_pass deliver_messages(const std::string& id, const store::registration& registration,
                                     const registration_hold& hold, store::inbox& box,
                                     std::chrono::seconds pulse, printer& out) {
    const auto deadline = std::chrono::steady_clock::now() + pulse;
    std::set<std::string> named;
    const auto refuse = [&](const store::refused_entry& entry) {
        if (named.insert(entry.name).second) {
            report(failure("poll " + id + ": message '" + entry.name + "' not delivered",
                           platform::read_refusal_reason(entry.why, entry.limit.value_or(0))),
                   std::cerr);
        }
    };
    const auto deliver = [&](const std::string& name, const platform::readable_file& file) {
        // A pass prints up to store::max_messages_per_pass messages, each up
        // to 64 MiB: the lock is looked at again before each.
        require_lock_held(id, registration, hold);
        out.message(id, name, message_source(file));
    };
    const bool watched = platform::environment_value("MURL_NO_INBOX_WATCH") != "1";
    // Started before the first look, so that nothing that lands after the
    // look is missed.
    auto watch = watched ? registration.watch(box) : std::nullopt;
    for (;;) {
        require_lock_held(id, registration, hold);
        if (!registration.holds(box)) {
            // A send makes a new inbox where the old one went; watched before
            // the look, as at the start.
            box = registration.make_inbox();
            watch = watched ? registration.watch(box) : std::nullopt;
        }
        if (const store::message_pass pass = box.for_each_message(deliver, refuse);
            pass.delivered > 0) {
            std::cout.flush();
            return pass;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return {};
        }
        if (watch) {
            watch->wait_until(std::min(deadline, now + safety_look_interval));
        } else {
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(timer_look_interval, deadline - now));
        }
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
// lock; no result, with "DUPLICATE:<id>" said, when another listener runs.
std::optional<platform::file_lock> register_listener(const invocation& context,
                                                     const store::registration& registration,
                                                     const std::string& id) {
    auto claim = registration.claim(
        store::listener_info_for(id, platform::environment_value("MURL_SESSION_ID").value_or("")),
        context.switches.handoff_child);
    for (const store::replaced_entry& replaced : claim.replaced) {
        say_replaced(id, replaced);
    }
    if (claim.running_listener) {
        report(failure("DUPLICATE:" + id, "a listener for " + id + " is already running (pid " +
                                              std::to_string(*claim.running_listener) + ")"),
               std::cerr);
        return std::nullopt;
    }
    return std::move(claim.listener_lock);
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
    auto listener_lock = register_listener(context, registration, options.id);
    if (!listener_lock) {
        return exit_status::failure;
    }
    hold.take_back(std::move(*listener_lock));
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
    auto listener_lock = register_listener(context, registration, options.id);
    if (!listener_lock) {
        return exit_status::failure;
    }
    registration_hold hold(registration, std::move(*listener_lock));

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

command_run define_poll(CLI::App& poll, bool& json) {
    auto options = std::make_shared<poll_options>();
    poll.add_option("id", options->id, "The agent id to listen for")->required();
    poll.add_option("mode", options->mode, "The listening mode: listen")->required();
    poll.add_flag("--psyche", options->psyche,
                  "When the pulse passes, print PULSE_TRIGGER and exit 0");
    poll.add_option("--pulse-interval", options->pulse_seconds,
                    "Seconds to wait for a message (1 to 3600)")
        ->default_val(default_pulse_seconds);
    poll.add_flag("--setup", options->setup,
                  "Start afresh: move the messages already in the inbox to archive/");
    poll.add_flag("--json", json,
                  "Print each message, and then how the pulse ended, as a JSON object on a "
                  "line of its own (see below)");
    return [options, &json](const invocation& context, printer& out) {
        options->json = json;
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
