// The look of murl's --help: every line at most 80 columns. CLI11 prints an
// option's or a command's description on one line however long it is; this
// formatter wraps it at the last blank that fits, under the column it starts
// in. The footers are written to fit already.
//
//   app.formatter(murl::make_help_formatter());  // before the subcommands
//
// Subcommands added afterwards share it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

namespace murl {

// The widest line murl's help prints.
inline constexpr std::size_t help_columns = 80;

// `text` with blanks turned into line breaks so that no line is wider than
// `width` bytes, breaking only at blanks (a word wider than `width` stays
// whole); the line breaks already in `text` are kept.
std::string wrapped(std::string_view text, std::size_t width);

std::shared_ptr<CLI::Formatter> make_help_formatter();

}  // namespace murl
