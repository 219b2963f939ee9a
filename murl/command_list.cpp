#include <iostream>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"

namespace murl {
namespace {

// The record of the registration `listed`; nothing when it went meanwhile.
// Throws store::error when a part of the registration cannot be read.
std::optional<registration_record> read_record(const store::data_root& root,
                                               const store::registration_entry& listed) {
    const auto registration = root.open_registration(listed);
    if (!registration) {
        return std::nullopt;
    }
    registration_record record{.id = listed.id, .descriptor = std::nullopt, .messages = 0};
    if (const auto descriptor = registration->descriptor()) {
        record.descriptor = registration_record::listener{
            .state = descriptor->state,
            .pid = descriptor->pid,
            .alive = registration->is_alive(*descriptor),
        };
    }
    const auto box = registration->open_inbox();
    record.messages = box ? box->message_count() : 0;
    return record;
}

}  // namespace

int run_list(const invocation& context, const list_options&, printer& out) {
    const auto root = context.homes.open_store(store::data_root::create::no);
    const auto entries = root ? root->registrations() : std::vector<store::registration_entry>{};
    if (entries.empty()) {
        note("No murls.", std::cerr);
        return exit_status::ok;
    }
    // A registration that cannot be read (a link in place of a folder, say)
    // gets a line that says so, and the others are still listed.
    int code = exit_status::ok;
    for (const store::registration_entry& entry : entries) {
        try {
            if (const auto record = read_record(*root, entry)) {
                out.registration(*record);
            }
        } catch (const store::error& error) {
            out.broken_registration(entry.id, failure(error).what());
            code = exit_status::failure;
        }
    }
    return code;
}

}  // namespace murl
