// `murl list`: one line per registration, in byte order of the agent ids,
//   <id> state=<state> pid=<pid> alive=<yes|no> messages=<n>
// or `<id> state=none messages=<n>` for one without a descriptor (messages
// sent to an agent that never listened), or `<id> state=broken: <why>` for
// one that cannot be read (exit code 1); with --json one "registration"
// object each (murl/output.h). "No murls." on standard error when there is
// none.
#include <iostream>

#include <CLI/CLI.hpp>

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

int run_list(const invocation& context, printer& out) {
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

constexpr const char* list_footer =
    R"(With --json, one line per registration holding one JSON object,
  {"type":"registration","id":<id>,"state":<state>,"pid":<pid>,"alive":<bool>,
   "messages":<n>,"error":null}
with null state, pid and alive for an id that never listened ("state=none"),
and "state":"broken", the reason in "error" and null pid, alive and messages
for a registration that cannot be read (exit code 1).

Each line is the id and key=value pairs; state is "listener" while one runs,
"stopped" once it ended, "none" for messages sent to an id that never listened.

Examples:
  murl list                                 bob state=listener pid=4242 ...
  murl list --json                          one JSON object a registration)";

command_run define_list(CLI::App& list, bool& json) {
    list.add_flag("--json", json,
                  "Print each registration as a JSON object on a line of its own (see below)");
    return run_list;
}

}  // namespace

extern const command list_command{"list", "List the registered agent ids and their listeners",
                                  list_footer, false, define_list};

}  // namespace murl
