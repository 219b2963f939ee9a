// `murl __complete`, hidden: the commands and the options of each, read from
// the same rows as `murl --help`, for the bash completion
// (completion/murl.bash), so that the two cannot drift. One line for murl's
// own options, then one per command that --help lists:
//   -h --help --version
//   poll -h --help --psyche --pulse-interval= --setup --json
// An option that takes a value ends in '='. Not in --help, nor the man page.
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/parse_error.h"

namespace murl {
namespace {

// The options of `command` on one line, after `head`.
std::string options_line(std::string head, const CLI::App& command) {
    for (const CLI::Option* option : command.get_options()) {
        const bool takes_value = option->get_expected_min() > 0;
        for (const std::string& name : option_names(*option)) {
            head += (head.empty() ? "" : " ") + name + (takes_value ? "=" : "");
        }
    }
    return head + '\n';
}

command_run define_complete(CLI::App& complete, bool&) {
    const CLI::App& app = *complete.get_parent();
    return [&app](const invocation&, printer&) {
        std::string table = options_line("", app);
        for (const CLI::App* command : app.get_subcommands(
                 [](const CLI::App* listed) { return !listed->get_group().empty(); })) {
            table += options_line(command->get_name(), *command);
        }
        std::cout << table;
        return exit_status::ok;
    };
}

}  // namespace

extern const command complete_command{"__complete",
                                      "The commands and their options, for the completion", nullptr,
                                      true, define_complete};

}  // namespace murl
