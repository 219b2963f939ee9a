// The listener's side of `murl poll` (murl/poll_delivery.h).
#include "murl/poll_delivery.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <thread>

#include "murl/failure.h"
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

}  // namespace

registration_hold::~registration_hold() {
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

}  // namespace murl
