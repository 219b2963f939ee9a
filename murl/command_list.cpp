#include <iostream>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/inbox.h"
#include "murl/registration_store.h"
#include "platform/process_liveness.h"

namespace murl {

int run_list(const invocation& context) {
    const registration_store store(context.homes.require_data_root());
    const auto ids = store.agent_ids();
    if (ids.empty()) {
        std::cerr << "No murls.\n";
        return exit_status::ok;
    }
    for (const std::string& id : ids) {
        std::cout << id;
        if (const auto info = store.descriptor(id)) {
            std::cout << " state=" << info->state << " pid=" << info->pid
                      << " alive=" << (platform::is_process_alive(info->pid) ? "yes" : "no");
        } else {
            std::cout << " state=none";
        }
        std::cout << " messages=" << inbox(store.registration_dir(id)).message_names().size()
                  << '\n';
    }
    return exit_status::ok;
}

}  // namespace murl
