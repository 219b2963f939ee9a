#include <iostream>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/file_io.h"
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
        const auto dir = store.registration_dir(id);
        std::cout << id;
        const auto text = read_file_if_present(dir / "info.json");
        const auto info = text ? parse_info_json(*text) : std::nullopt;
        if (info) {
            std::cout << " state=" << info->state << " pid=" << info->pid
                      << " alive=" << (platform::is_process_alive(info->pid) ? "yes" : "no");
        } else {
            std::cout << " state=none";
        }
        std::cout << " messages=" << inbox(dir).message_names().size() << '\n';
    }
    return exit_status::ok;
}

}  // namespace murl
