// What murl says about a command line that the parser refused, and the
// option names it compares a mistyped word with.
//
//   catch (const CLI::ParseError& error) {
//       report(make_usage_failure("command line", murl::explain(app, error, names)), std::cerr);
//   }
//
// Pure: reads the parsed command line, prints nothing, throws only
// std::bad_alloc.
#pragma once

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
// command and the commands there are ("the commands are list, ..."). Anything
// else as CLI11 puts it.
std::string explain(const CLI::App& app, const CLI::ParseError& error,
                    const std::vector<std::string>& names);

}  // namespace murl
