// murl's man page, in roff, from the same words as its help: the rows of the
// commands (murl/commands.h) as the parser holds them, and the words about
// every command (murl/general_help.h). `murl __man` prints it, and the build
// writes murl.1 from that (cmake/write-man-page.cmake).
//
//   std::cout << murl::man_page(app, "murl 0.1.0");
//
// The sections, in this order: NAME, SYNOPSIS, DESCRIPTION, COMMANDS, OPTIONS,
// EXIT STATUS, ENVIRONMENT, FILES, EXAMPLES, SEE ALSO. The text is filled by
// the page's reader, so it fits any width, ragged right; hyphenation is off,
// so that an option or a path is never split. Pure; throws only std::bad_alloc.
#pragma once

#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

namespace murl {

// The page of `app`, murl's parser with its commands defined, for murl
// `version` ("murl 0.1.0"); `summary` is the line after NAME's "murl \-".
std::string man_page(const CLI::App& app, std::string_view version, std::string_view summary);

// `text`, written in the help's layout, as roff: paragraphs (lines that start
// with no blank; a blank line parts them) filled; an entry (a line indented
// by two blanks, its term parted from what follows by two blanks or more, or
// alone on its line, and lines indented further going on with it) as a
// tagged paragraph; an indented line that starts with '{' (a JSON sample)
// as a line of its own that may break after its commas. Backslashes,
// dashes, and lines that would read as requests are escaped.
std::string roff_from_help(std::string_view text);

}  // namespace murl
