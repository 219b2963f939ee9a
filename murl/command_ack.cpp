/*
 * Removes named messages from one agent's inbox in two passes. The first checks the id and every
 * name and throws before the store is opened, so a malformed name leaves the inbox untouched; the
 * second removes name by name and reports each failure without stopping.
 */
#include <iostream>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/usage.h"

namespace murl {

int run_ack(const invocation& context, const ack_options& options) {
    require_valid_agent_id(options.id);
    for (const std::string& name : options.messages) {
        if (!store::is_valid_message_name(name)) {
            throw make_usage_failure("ack " + options.id + ": invalid message name '" + name + "'",
                                     "expected a name as poll prints it, such as "
                                     "00000001776556800000-42-0.msg");
        }
    }
    // A missing root, registration or inbox is no error by itself: it leaves `box` empty, and the
    // loop below then reports each name as not in the inbox.
    const auto root = context.homes.open_store(store::data_root::create::no);
    const auto registration = root ? root->open_registration(options.id) : std::nullopt;
    const auto box = registration ? registration->open_inbox() : std::nullopt;
    const std::string command = "ack " + options.id;
    // Every name is tried: one that cannot be removed keeps no other in the
    // inbox, where it would be delivered again.
    int code = exit_status::ok;
    for (const std::string& name : options.messages) {
        try {
            if (!box || !box->acknowledge(name)) {
                report(failure(command, "no message '" + name + "' in the inbox"), std::cerr);
                code = exit_status::failure;
            }
        } catch (const store::error& error) {
            report(failure(error, command), std::cerr);
            code = exit_status::failure;
        }
    }
    return code;
}

}  // namespace murl
