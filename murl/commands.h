// murl's commands, one file each, and the table that lists them. A command's
// file holds its whole row: its name, its summary and the end of its --help,
// its own options, and its run; cli.cpp reads the rows to build the command
// line, `--help` (and so the man page) and the completion's lists
// (`murl __complete`). A new command is one file, one entry in
// command_table.cpp, and its line in CMakeLists.txt.
//
//   for (const murl::command* row : murl::all_commands()) {
//       CLI::App* sub = app.add_subcommand(row->name, row->summary);
//       auto run = row->define(*sub, json);
//   }
//
// A command takes what the start-up found and the printer --json chose
// (murl/output.h), writes its output through it, and returns the exit code;
// failures are thrown as murl::failure (murl/failure.h).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "murl/handoff_switches.h"
#include "murl/home_directories.h"
#include "murl/output.h"

namespace CLI {
class App;
}

namespace murl {

// What every command may need, gathered once at start-up.
struct invocation {
    std::vector<std::string> arguments;  // the command line, program name first
    handoff_switches switches;
    home_directories homes;
    std::optional<std::filesystem::path> newer_murl;  // murl::find_newer_murl
};

// A command as the parser made it: runs once the command line is parsed.
using command_run = std::function<int(const invocation& context, printer& out)>;

// One row of the table.
struct command {
    const char* name;
    const char* summary;  // its line in `murl --help`
    const char* footer;   // the end of its --help, or nullptr
    bool hidden;          // left out of --help, the man page and the completion
    // Adds the command's own options and positionals to `app` (its
    // subcommand), bound to values that the returned run reads. A command
    // that prints takes --json, bound to `json`: what chooses the printer.
    command_run (*define)(CLI::App& app, bool& json);
};

// Every command, in the order `murl --help` lists them.
std::span<const command* const> all_commands();

}  // namespace murl
