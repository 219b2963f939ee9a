#include <iostream>
#include <sstream>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/inbox.h"
#include "murl/registration_store.h"

namespace murl {
namespace {

// The line of `list` for the registration of `id`, without its line break.
// Throws murl::failure when a part of the registration cannot be read.
std::string registration_line(const registration_store& store, const std::string& id) {
    std::ostringstream line;
    line << id;
    if (const auto info = store.descriptor(id)) {
        line << " state=" << printable(info->state) << " pid=" << info->pid
             << " alive=" << (is_described_process_running(*info) ? "yes" : "no");
    } else {
        line << " state=none";
    }
    line << " messages=" << inbox(store.registration_dir(id)).message_names().size();
    return line.str();
}

}  // namespace

int run_list(const invocation& context) {
    const registration_store store(context.homes.require_data_root());
    const auto ids = store.agent_ids();
    if (ids.empty()) {
        std::cerr << "No murls.\n";
        return exit_status::ok;
    }
    // A registration that cannot be read gets a line that says so, and the
    // others are still listed.
    int code = exit_status::ok;
    for (const std::string& id : ids) {
        try {
            std::cout << registration_line(store, id) << '\n';
        } catch (const failure& error) {
            std::cout << id << " state=broken: " << printable(error.what()) << '\n';
            code = exit_status::failure;
        }
    }
    return code;
}

}  // namespace murl
