#include <iostream>
#include <sstream>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"

namespace murl {
namespace {

// The line of `list` for the registration of `id`, without its line break;
// nothing when it went meanwhile. Throws store::error when a part of the
// registration cannot be read.
std::optional<std::string> registration_line(const store::data_root& root, const std::string& id) {
    const auto registration = root.open_registration(id);
    if (!registration) {
        return std::nullopt;
    }
    std::ostringstream line;
    line << id;
    if (const auto info = registration->descriptor()) {
        line << " state=" << printable(info->state) << " pid=" << info->pid
             << " alive=" << (registration->is_alive(*info) ? "yes" : "no");
    } else {
        line << " state=none";
    }
    const auto box = registration->open_inbox();
    line << " messages=" << (box ? box->message_names().size() : 0);
    return line.str();
}

}  // namespace

int run_list(const invocation& context) {
    const auto root = context.homes.open_store(store::data_root::create::no);
    const auto entries = root ? root->registrations() : std::vector<store::registration_entry>{};
    if (entries.empty()) {
        std::cerr << "No murls.\n";
        return exit_status::ok;
    }
    // A registration that cannot be read (a link in place of a folder, say)
    // gets a line that says so, and the others are still listed.
    int code = exit_status::ok;
    for (const store::registration_entry& entry : entries) {
        try {
            if (const auto line = registration_line(*root, entry.id)) {
                std::cout << *line << '\n';
            }
        } catch (const store::error& error) {
            std::cout << entry.id << " state=broken: " << printable(failure(error).what()) << '\n';
            code = exit_status::failure;
        }
    }
    return code;
}

}  // namespace murl
