// The table of murl's commands: one entry each, in the order `murl --help`
// lists them (murl/commands.h). Each row is defined in its command's file.
#include "murl/commands.h"

namespace murl {

extern const command list_command;
extern const command whoami_command;
extern const command send_command;
extern const command ack_command;
extern const command poll_command;
extern const command inbox_command;
extern const command complete_command;
extern const command man_command;

std::span<const command* const> all_commands() {
    static const command* const table[] = {
        &list_command, &whoami_command, &send_command,     &ack_command,
        &poll_command, &inbox_command,  &complete_command, &man_command,
    };
    return table;
}

}  // namespace murl
