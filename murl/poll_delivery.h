// The listener's side of `murl poll`, once it is registered: the hold on its
// registration, and the pulse that delivers its messages to the printer.
//
//   murl::registration_hold hold(registration, std::move(listener_lock));
//   const auto pass = murl::deliver_messages(id, registration, hold, box, pulse, printer);
//
// Errors of the store are thrown as store::error, a lock lost as
// murl::failure; what cannot be delivered is named on standard error and
// does not keep the rest back. Not shared between threads.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "murl/output.h"
#include "platform/file_lock.h"
#include "store/inbox.h"
#include "store/registration.h"

namespace murl {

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

    // Lets go of the lock and releases the registration; a release that
    // fails is named on standard error.
    ~registration_hold();

private:
    const store::registration& registration_;
    std::optional<platform::file_lock> listener_lock_;
};

// Waits up to `pulse` for messages, and hands the messages waiting to `out`
// as soon as there are any, one at a time as each is read, at most
// store::max_messages_per_pass of them. Returns how many it printed and how
// many it left for the next pulse. Each entry that cannot be delivered is
// named on standard error, once, and does not keep the others back. Before
// each look and each message it checks that it still holds the
// registration's lock, and ends the listener (murl::failure) when it does
// not; before each look it checks that `box` is still the registration's
// inbox: one removed or moved away is made and watched anew.
store::message_pass deliver_messages(const std::string& id, const store::registration& registration,
                                     const registration_hold& hold, store::inbox& box,
                                     std::chrono::seconds pulse, printer& out);

}  // namespace murl
