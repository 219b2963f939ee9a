// murl's entry (murl/cli.h): the start-up, with its forward to a newer murl,
// then the command line, parsed from the rows of the commands
// (murl/commands.h), and the run of the one command given.
#include "murl/cli.h"

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/general_help.h"
#include "murl/handoff_steps.h"
#include "murl/help_format.h"
#include "murl/parse_error.h"
#include "murl/standard_output.h"
#include "platform/parent_death.h"
#include "platform/standard_streams.h"

namespace murl {
namespace {

// Runs `step` and returns its exit code; what it throws is reported on
// standard error instead, with the exit code of the failure, and handed to
// `out` as well once there is a printer (a record of it with --json).
template <typename Step>
int reporting_failures(const Step& step, printer* out = nullptr) {
    const auto told = [out](const failure& error) {
        const int code = report(error, std::cerr);
        if (out != nullptr) {
            out->failed(error.what(), code);
        }
        return code;
    };
    try {
        return step();
    } catch (const failure& error) {
        return told(error);
    } catch (const store::error& error) {
        return told(failure(error));
    } catch (const std::exception& error) {
        return told(failure("internal error", error.what()));
    }
}

// Whether the command line, as far as it was read, gave the command's --json.
bool json_given(const CLI::App& app) {
    for (const CLI::App* command : app.get_subcommands()) {
        const CLI::Option* json = command->get_option_no_throw("--json");
        if (json != nullptr && json->count() > 0) {
            return true;
        }
    }
    return false;
}

// What a run learns before its command line is parsed; here, before the
// parser, standard output or anything else a forwarded run would throw away,
// the forward to a newer murl happens, when there is one and neither switch
// holds it back. Without a forward only poll has a use for the newer murl, so
// a run that may not forward leaves the lookup to poll (murl/command_poll.cpp).
invocation start_up(const std::vector<std::string>& arguments) {
    invocation context{
        .arguments = arguments,
        .switches = read_handoff_switches(),
        .homes = resolve_home_directories(),
        .newer_murl = std::nullopt,
    };
    // A handoff child ends with the relay that stands for it; one whose relay
    // ended before this could be asked ends now, before it takes the id.
    if (context.switches.handoff_child) {
        const auto relay = read_relay_pid();
        if (!platform::end_with_parent(relay)) {
            throw failure("handoff child", "the murl that relayed to it (pid " +
                                               std::to_string(*relay) +
                                               ") has ended; not listening in its place");
        }
    }
    if (may_forward_at_start_up(context.switches)) {
        context.newer_murl = find_newer_murl(context.homes, context.switches);
        if (context.newer_murl) {
            forward_at_start_up(*context.newer_murl, arguments);
        }
    }
    return context;
}

// The command line, defined from the rows: each command's subcommand, and
// the run of each, in the order of the rows.
struct parser {
    CLI::App app{"Vozazud murl messaging", "murl"};
    bool json = false;  // --json of the command given
    std::vector<command_run> runs;
    std::vector<std::string> listed;  // the commands --help lists
};

void define_commands(parser& line) {
    line.app.formatter(make_help_formatter());  // before the subcommands, which share it
    line.app.require_subcommand(1);
    line.app.set_version_flag("--version", "murl " MURL_VERSION);
    for (const command* row : all_commands()) {
        CLI::App* added = line.app.add_subcommand(row->name, row->summary);
        if (row->hidden) {
            added->group("");
        } else {
            line.listed.emplace_back(row->name);
        }
        if (row->footer != nullptr) {
            added->footer(row->footer);
        }
        line.runs.push_back(row->define(*added, line.json));
    }
    // Last, so that the subcommands do not take it over.
    line.app.footer(general_help());
}

int run_command_line(const invocation& context) {
    parser line;
    define_commands(line);
    std::vector<const char*> argv;
    argv.reserve(context.arguments.size() + 1);
    for (const std::string& argument : context.arguments) {
        argv.push_back(argument.c_str());
    }
    if (argv.empty()) {
        argv.push_back("murl");
    }
    try {
        line.app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp& request) {
        return line.app.exit(request);
    } catch (const CLI::CallForAllHelp& request) {
        return line.app.exit(request);
    } catch (const CLI::CallForVersion& request) {
        return line.app.exit(request);
    } catch (const CLI::ParseError& error) {
        const failure refused =
            make_usage_failure("command line", explain(line.app, error, line.listed));
        const int code = report(refused, std::cerr);
        if (json_given(line.app)) {
            make_json_printer(std::cout, std::cerr)->failed(refused.what(), code);
        }
        note(help_pointer(line.app), std::cerr);
        return code;
    }
    // The one place the form of the output is chosen.
    const auto out = line.json ? make_json_printer(std::cout, std::cerr)
                               : make_text_printer(std::cout, std::cerr,
                                                   platform::standard_output_is_terminal());
    const auto rows = all_commands();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (line.app.got_subcommand(rows[i]->name)) {
            return reporting_failures([&] { return line.runs[i](context, *out); }, out.get());
        }
    }
    throw failure("command line", "no command");  // require_subcommand(1) rules this out
}

}  // namespace

int run(const std::vector<std::string>& arguments) {
    platform::use_binary_standard_streams();
    // A reader of standard output that went away is a failed write, said
    // in words and exit code 1 (murl::standard_output), as any other is.
    platform::report_broken_pipes();
    std::optional<invocation> context;
    const int failed = reporting_failures([&] {
        context = start_up(arguments);
        return exit_status::ok;
    });
    if (!context) {
        return failed;
    }
    standard_output output;
    const int code = reporting_failures([&] { return run_command_line(*context); });
    try {
        output.finish();
    } catch (const failure& error) {
        return report(error, std::cerr);
    }
    return code;
}

}  // namespace murl
