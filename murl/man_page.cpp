// murl's man page from its help (murl/man_page.h).
#include "murl/man_page.h"

#include <sstream>
#include <vector>

#include "murl/general_help.h"

namespace murl {
namespace {

// `text` as roff text on a line: backslashes and dashes escaped, and a
// leading '.' or '\'' kept from being read as a request.
std::string escaped(std::string_view text) {
    std::string out;
    // Only the first character can make roff take the line as a request. The zero-width \& in
    // front stops that and prints nothing: ".nh" becomes "\&.nh".
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) {
        out += "\\&";
    }
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// The lines are views into `text`, which must outlive them. A newline at the very end adds no
// empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Counts blanks only, not tabs. A line of nothing but blanks counts as indented by its whole
// length, so callers test for blank lines separately.
std::size_t indent_of(std::string_view line) {
    const auto first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? line.size() : first;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    // A character other than a blank exists here, so the second search cannot fail. For "  ab "
    // the bounds are 2 and 3, which gives a length of 2.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A JSON sample, on a line of its own, that may break after each comma.
std::string json_sample(std::string_view text) {
    std::string out;
    // Escaping comes first: done after the break points were added, it would turn the backslash of
    // each "\:" into "\e" and print it.
    for (const char c : escaped(text)) {
        out += c;
        if (c == ',') {
            out += "\\:";
        }
    }
    return out;
}

}  // namespace

std::string roff_from_help(std::string_view text) {
    std::string out;
    const auto lines = lines_of(text);
    bool paragraph_open = false;  // text since the last .PP, .TP or blank line
    // One pass over the lines, in which an entry also consumes the lines that continue it by
    // moving i forward, so the loop never sees those again.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (trimmed(line).empty()) {
            paragraph_open = false;
            continue;
        }
        const std::size_t indent = indent_of(line);
        if (indent == 0) {
            // Unindented lines in a row share one .PP, and roff fills them together into a
            // paragraph.
            if (!paragraph_open) {
                out += ".PP\n";
                paragraph_open = true;
            }
            out += escaped(line) + "\n";
            continue;
        }
        // An entry, or a JSON sample, with the lines indented further.
        std::string_view head = trimmed(line);
        std::vector<std::string_view> more;
        // The indent is compared with the entry's first line, not with the line before. After an
        // entry at 2, lines at 6 and 4 both continue it, and the next line at 2 starts a new
        // entry. The blank test is needed because a line of many blanks would otherwise pass as
        // indented further.
        while (i + 1 < lines.size() && indent_of(lines[i + 1]) > indent &&
               !trimmed(lines[i + 1]).empty()) {
            more.push_back(trimmed(lines[++i]));
        }
        if (head.front() == '{') {
            out += ".RS 2\n";
            std::string sample(head);
            // Joined without a blank, unlike an entry's description, so that a sample split over
            // lines in the help reads as one unbroken piece of JSON.
            for (const std::string_view part : more) {
                sample += part;
            }
            out += json_sample(sample) + "\n.RE\n";
            // Marked open so that unindented text right after the sample goes on without a .PP,
            // and so without a gap before it.
            paragraph_open = true;
            continue;
        }
        // Two blanks end the term, so a term may hold single ones: "--count N  how many" gives
        // "--count N" and "how many". When there is no gap, substr takes the whole line as the
        // term, and the description comes only from the continuation lines.
        const auto gap = head.find("  ");
        std::string_view term = head.substr(0, gap);
        std::string described =
            gap == std::string_view::npos ? std::string() : std::string(trimmed(head.substr(gap)));
        for (const std::string_view part : more) {
            described += (described.empty() ? "" : " ") + std::string(part);
        }
        // .TP takes the next line as the tag, so the term needs a line to itself.
        out += ".TP\n" + escaped(term) + "\n";
        if (!described.empty()) {
            out += escaped(described) + "\n";
        }
        // Unindented text after an entry must start with .PP; without it, that text would be set
        // as part of the entry's indented description.
        paragraph_open = false;
    }
    return out;
}

namespace {

// "murl poll [OPTIONS] id mode", as the command's help gives its usage.
std::string usage_of(const CLI::App& command) {
    std::string usage = CLI::Formatter().make_usage(&command, "murl " + command.get_name());
    const std::string prefix = "Usage: ";
    if (usage.starts_with(prefix)) {
        usage.erase(0, prefix.size());
    }
    // The usage ends up inside a quoted .SS argument, which must stay on one line, so trailing
    // newlines have to go.
    while (!usage.empty() && usage.back() == '\n') {
        usage.pop_back();
    }
    return usage;
}

// The options (or positionals) of `command` as tagged paragraphs, each
// named as its help names it ("--pulse-interval INT=30").
std::string options_of(const CLI::App& command, bool positionals) {
    std::string out;
    const CLI::Formatter format;
    for (const CLI::Option* option : command.get_options()) {
        // Equal values mean the wrong kind: with positionals true, this skips what has a dashed
        // name, and with false, what has none.
        if (option->nonpositional() == positionals) {
            continue;
        }
        out += ".TP\n" +
               escaped(format.make_option_name(option, positionals) +
                       format.make_option_opts(option)) +
               "\n" + escaped(option->get_description()) + "\n";
    }
    return out;
}

// The examples of a command's help: what follows its "Examples:" (or
// "Example:") line; nothing without one.
std::string_view examples_of(std::string_view footer) {
    // The newline in front makes the heading match only as a line of its own, after earlier text.
    // first_example in murl/parse_error.cpp looks for the same two headings, so change them
    // together. The result is a view into `footer`.
    for (const std::string_view heading : {"\nExamples:\n", "\nExample:\n"}) {
        if (const auto at = footer.find(heading); at != std::string_view::npos) {
            return footer.substr(at + heading.size());
        }
    }
    return {};
}

std::vector<const CLI::App*> listed_commands(const CLI::App& app) {
    // Given a filter, CLI11 goes through all the subcommands defined; without one it returns only
    // those parsed from the command line. An empty group is how a command is kept out of the help,
    // and so out of the page.
    return app.get_subcommands(
        [](const CLI::App* command) { return !command->get_group().empty(); });
}

}  // namespace

std::string man_page(const CLI::App& app, std::string_view version, std::string_view summary) {
    std::string page =
        ".TH MURL 1 \"\" \"" + escaped(version) + "\" \"User Commands\"\n.nh\n.ad l\n";
    page += ".SH NAME\nmurl \\- " + escaped(summary) + "\n";

    page += ".SH SYNOPSIS\n";
    for (const CLI::App* command : listed_commands(app)) {
        // .br puts each usage on its own line; roff would otherwise fill them into one paragraph.
        page += ".br\n" + escaped(usage_of(*command)) + "\n";
    }
    page += ".br\nmurl \\-\\-help | \\-\\-version\n";

    page += ".SH DESCRIPTION\n" + escaped(app.get_description()) + "\n" +
            roff_from_help(introduction) + roff_from_help(more_description);

    page += ".SH COMMANDS\n";
    for (const CLI::App* command : listed_commands(app)) {
        page += ".SS \"" + escaped(usage_of(*command)) + "\"\n" +
                escaped(command->get_description()) + "\n";
        // Positionals come before options, each set in the order the command defined them.
        page += options_of(*command, true) + options_of(*command, false);
        page += roff_from_help(command->get_footer());
    }

    page += ".SH OPTIONS\n" + options_of(app, false) +
            ".PP\nEach command's own options are under COMMANDS.\n";
    page += ".SH \"EXIT STATUS\"\n" + roff_from_help(exit_codes);
    page += ".SH ENVIRONMENT\n" + roff_from_help(environment_variables);
    page += ".SH FILES\n" + roff_from_help(store_files);
    page += ".SH EXAMPLES\n" + roff_from_help(examples);
    for (const CLI::App* command : listed_commands(app)) {
        // These examples also stand under COMMANDS, where the whole footer is printed. The two
        // calls stay in one expression because the view points into the footer, which may be a
        // temporary that lives only until the append is done. A command without examples adds
        // nothing.
        page += roff_from_help(examples_of(command->get_footer()));
    }
    // The text begins with an apostrophe, which roff would read as the start of a request if
    // escaped did not guard it.
    page += ".SH \"SEE ALSO\"\n" +
            escaped(
                "'murl <command> --help' prints the same words as the command's part of "
                "COMMANDS. The README, installed in share/doc/murl/ beside the licence, "
                "says how to install murl and how it is built and tested.") +
            "\n";
    return page;
}

}  // namespace murl
