// `murl __man`, hidden: the words of the man page beyond the help, for
// cmake/write-man-page.cmake (murl/general_help.h). Not in --help, nor the
// completion.
#include <iostream>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/general_help.h"

namespace murl {
namespace {

command_run define_man(CLI::App&, bool&) {
    return [](const invocation&, printer&) {
        std::cout << reference_help << '\n';
        return exit_status::ok;
    };
}

}  // namespace

extern const command man_command{"__man", "The man page's words beyond the help", nullptr, true,
                                 define_man};

}  // namespace murl
