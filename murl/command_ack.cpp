#include <iostream>

#include "murl/agent_id.h"
#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/inbox.h"
#include "murl/registration_store.h"

namespace murl {

int run_ack(const invocation& context, const ack_options& options) {
    require_valid_agent_id(options.id);
    for (const std::string& name : options.messages) {
        if (!is_valid_message_name(name)) {
            throw make_usage_failure("ack " + options.id + ": invalid message name '" + name + "'",
                                     "expected a name as poll prints it, such as "
                                     "00000001776556800000-42-0.msg");
        }
    }
    const registration_store store(context.homes.require_data_root());
    const inbox box(store.registration_dir(options.id));
    int code = exit_status::ok;
    for (const std::string& name : options.messages) {
        if (!box.acknowledge(name)) {
            report(failure("ack " + options.id, "no message '" + name + "' in the inbox"),
                   std::cerr);
            code = exit_status::failure;
        }
    }
    return code;
}

}  // namespace murl
