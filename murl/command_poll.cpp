#include <chrono>
#include <iostream>
#include <set>
#include <thread>

#include "murl/agent_id.h"
#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/handoff_steps.h"
#include "murl/inbox.h"
#include "murl/registration_store.h"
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
    registration_hold(const registration_store& store, std::string id)
        : store_(store), id_(std::move(id)) {}
    registration_hold(const registration_hold&) = delete;
    registration_hold& operator=(const registration_hold&) = delete;

    ~registration_hold() {
        try {
            store_.release(id_);
        } catch (const failure& error) {
            report(error, std::cerr);
        } catch (...) {
            // Nothing more can be said on the way out; the next listener
            // treats the leftover registration as stale.
        }
    }

private:
    const registration_store& store_;
    std::string id_;
};

void print(const std::vector<message>& messages) {
    for (const message& m : messages) {
        std::cout << "MESSAGE:" << m.name << " bytes=" << m.text.size() << '\n' << m.text << '\n';
    }
    std::cout.flush();
}

// Waits up to `pulse` for messages; returns them as soon as there are any,
// or nothing once the pulse has passed. Each entry that cannot be delivered
// is named on standard error, once, and does not keep the others back.
std::vector<message> wait_for_messages(const std::string& id, const inbox& box,
                                       std::chrono::seconds pulse) {
    const auto deadline = std::chrono::steady_clock::now() + pulse;
    std::set<std::string> named;
    for (;;) {
        auto found = box.read_all();
        for (const undeliverable_entry& entry : found.undeliverable) {
            if (named.insert(entry.name).second) {
                report(failure("poll " + id + ": message '" + entry.name + "' not delivered",
                               entry.why),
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

    const registration_store store(context.homes.require_data_root());
    const auto claim =
        store.claim(options.id, listener_info_for(options.id), context.switches.handoff_child);
    if (claim.running_listener) {
        std::cerr << "murl: DUPLICATE:" << options.id << ": a listener for " << options.id
                  << " is already running (pid " << *claim.running_listener << ")\n";
        return exit_status::failure;
    }
    const registration_hold hold(store, options.id);
    const inbox box(store.registration_dir(options.id));

    if (options.setup) {
        const auto held = store.lock(options.id);
        if (const auto folder = box.archive_all()) {
            std::cerr << "poll " << options.id << ": earlier messages moved to "
                      << printable(platform::utf8_from_path(*folder)) << '\n';
        }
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
