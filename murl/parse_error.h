// What murl says about a command line that the parser refused, and the
// option names it compares a mistyped word with.
//
//   catch (const CLI::ParseError& error) {
//       report(make_usage_failure("command line", murl::explain(app, error, names)), std::cerr);
//       note(murl::help_pointer(app), std::cerr);
//   }
//
// Pure: reads the parsed command line, prints nothing, throws only
// std::bad_alloc.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace murl {

// The names of `option` as a user types them: "-h", "--psyche"; none for a
// positional.
std::vector<std::string> option_names(const CLI::Option& option);
// The names of every option of `command`, in the order they were defined.
std::vector<std::string> option_names(const CLI::App& command);

// What to say about a command line that CLI11 refused, `names` being the
// commands --help lists. Words that were not expected come first, since
// they are most often what made the rest fail (a mistyped option leaves its
// value to be taken as the id): they are listed as given, with the closest
// option for each that looks like a mistyped one ("did you mean
// '--psyche'?"). An unknown or missing command is named, with the closest
// command and the commands there are ("the commands are list, ...").
// A value that is no whole number is named with what the option expects; a
// missing positional with its description and the command's first example
// ("mode is required (the listening mode: listen); for example 'murl poll
// bob listen'"). Anything else as CLI11 puts it.
// The first example of `command`'s help: the first line under "Examples:"
// (or "Example:") in its footer, up to the two blanks before what it does,
// such as "murl poll bob listen". Nothing when its help has none.
std::optional<std::string> first_example(const CLI::App& command);

// The note after a usage error: which help to read. "murl <command> --help"
// when a command that --help lists was given, "murl --help" otherwise.
std::string help_pointer(const CLI::App& app);

std::string explain(const CLI::App& app, const CLI::ParseError& error,
                    const std::vector<std::string>& names);

}  // namespace murl
