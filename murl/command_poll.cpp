#include <chrono>
#include <iostream>
#include <set>
#include <thread>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/handoff_steps.h"
#include "murl/usage.h"
#include "platform/environment.h"
#include "platform/utf8_path.h"

namespace murl {
namespace {

// How often a waiting listener looks into its inbox.
constexpr auto inbox_check_interval = std::chrono::milliseconds(100);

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

// Holds the registration for as long as the listener runs.
class registration_hold {
public:
    explicit registration_hold(const store::registration& registration)
        : registration_(registration) {}
    registration_hold(const registration_hold&) = delete;
    registration_hold& operator=(const registration_hold&) = delete;

    ~registration_hold() {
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
};

void print(const std::vector<store::message>& messages) {
    for (const store::message& m : messages) {
        std::cout << "MESSAGE:" << m.name << " bytes=" << m.text.size() << '\n' << m.text << '\n';
    }
    std::cout.flush();
}

// Waits up to `pulse` for messages; returns them as soon as there are any,
// or nothing once the pulse has passed. Each entry that cannot be delivered
// is named on standard error, once, and does not keep the others back.
std::vector<store::message> wait_for_messages(const std::string& id, const store::inbox& box,
                                              std::chrono::seconds pulse) {
    const auto deadline = std::chrono::steady_clock::now() + pulse;
    std::set<std::string> named;
    for (;;) {
        auto found = box.read_all();
        for (const store::refused_entry& entry : found.undeliverable) {
            if (named.insert(entry.name).second) {
                report(failure("poll " + id + ": message '" + entry.name + "' not delivered",
                               platform::read_refusal_reason(entry.why, entry.limit.value_or(0))),
                       std::cerr);
            }
        }
        if (!found.messages.empty()) {
            return std::move(found.messages);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return {};
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(inbox_check_interval, deadline - now));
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
                           entry.why.message()),
                   std::cerr);
        }
        if (archived.folder) {
            std::cerr << command << ": earlier messages moved to "
                      << printable(platform::utf8_from_path(*archived.folder)) << '\n';
        }
    } catch (const store::error& error) {
        report(failure(error, command + ": earlier messages not archived"), std::cerr);
    }
}

// Hands the listener's agent id to `newer`: defers to the wrapper when there
// is one, and relays otherwise. No result when the relay could not start and
// this murl listens on.
std::optional<int> relay_or_defer(const invocation& context, const poll_options& options,
                                  const std::filesystem::path& newer) {
    if (context.switches.under_wrapper) {
        return defer_to_wrapper(options.id, newer);
    }
    return relay_to_newer(options, newer);
}

}  // namespace

int run_poll(const invocation& context, const poll_options& options) {
    validate(options);
    if (context.newer_murl && context.switches.under_wrapper) {
        return defer_to_wrapper(options.id, *context.newer_murl);
    }

    const auto root = context.homes.open_store(store::data_root::create::yes);
    const store::registration registration = root->make_registration(options.id);
    const store::inbox box = registration.make_inbox();
    const auto claim = registration.claim(
        store::listener_info_for(options.id,
                                 platform::environment_value("MURL_SESSION_ID").value_or("")),
        context.switches.handoff_child);
    for (const store::replaced_entry& replaced : claim.replaced) {
        say_replaced(options.id, replaced);
    }
    if (claim.running_listener) {
        report(failure("DUPLICATE:" + options.id,
                       "a listener for " + options.id + " is already running (pid " +
                           std::to_string(*claim.running_listener) + ")"),
               std::cerr);
        return exit_status::failure;
    }
    const registration_hold hold(registration);

    if (options.setup) {
        archive_earlier_messages(registration, box);
    }
    if (context.newer_murl) {
        if (const auto code = relay_or_defer(context, options, *context.newer_murl)) {
            return *code;
        }
    }

    const auto messages =
        wait_for_messages(options.id, box, std::chrono::seconds(options.pulse_seconds));
    if (!messages.empty()) {
        print(messages);
        return exit_status::ok;
    }
    // A newer murl may have been installed while this one waited.
    if (const auto newer = find_newer_murl(context.homes, context.switches)) {
        if (const auto code = relay_or_defer(context, options, *newer)) {
            return *code;
        }
    }
    if (options.psyche) {
        std::cout << "PULSE_TRIGGER\n";
        return exit_status::ok;
    }
    return exit_status::pulse_elapsed;
}

}  // namespace murl
