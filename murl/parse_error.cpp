// The words murl says about a command line that it does not understand
// (murl/parse_error.h).
#include "murl/parse_error.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "murl/suggestion.h"

namespace murl {

std::vector<std::string> option_names(const CLI::Option& option) {
    std::vector<std::string> names;
    for (const std::string& name : option.get_snames()) {
        names.push_back("-" + name);
    }
    for (const std::string& name : option.get_lnames()) {
        names.push_back("--" + name);
    }
    return names;
}

std::vector<std::string> option_names(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        const auto of_option = option_names(*option);
        names.insert(names.end(), of_option.begin(), of_option.end());
    }
    return names;
}

namespace {

std::string joined(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : separator) + word;
    }
    return text;
}

// A word of the command line that murl did not expect, and the option of
// its command that it may have been meant as.
struct unexpected_word {
    std::string word;
    std::optional<std::string> meant;
};

// The words that `command` did not expect, in the order they were given
// (CLI11's own message lists them the other way round), each with the
// option of `command` closest to it.
void add_unexpected(const CLI::App& command, std::vector<unexpected_word>& words) {
    const std::vector<std::string> options = option_names(command);
    for (std::string& word : command.remaining()) {
        auto meant = closest_option(word, options);
        words.push_back({std::move(word), std::move(meant)});
    }
}

// "; did you mean '--psyche'?", naming the word each suggestion is for when
// more than one word was unexpected; nothing without a suggestion.
std::string suggestions(const std::vector<unexpected_word>& words) {
    std::vector<std::string> meant;
    for (const unexpected_word& word : words) {
        if (word.meant) {
            meant.push_back("'" + *word.meant + "'" +
                            (words.size() == 1 ? "" : " for '" + word.word + "'"));
        }
    }
    return meant.empty() ? "" : "; did you mean " + joined(meant, ", ") + "?";
}

// `text` with its first letter in lower case, to follow a colon.
std::string lowered(std::string text) {
    if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
        text.front() = static_cast<char>(text.front() - 'A' + 'a');
    }
    return text;
}

// What to type for `command` when a positional it needs is missing: each
// missing one named with its description, then the first example of its
// help. Nothing when none is missing.
std::optional<std::string> missing_positionals(const CLI::App& command) {
    std::vector<std::string> missing;
    for (const CLI::Option* option : command.get_options()) {
        if (!option->nonpositional() && option->get_required() && option->count() == 0) {
            missing.push_back(option->get_name() + " (" + lowered(option->get_description()) + ")");
        }
    }
    if (missing.empty()) {
        return std::nullopt;
    }
    const auto example = first_example(command);
    return joined(missing, " and ") + (missing.size() == 1 ? " is" : " are") + " required" +
           (example ? "; for example '" + *example + "'" : "");
}

// A value that an option of `command` could not take: a whole number that
// is none. Nothing when no option of `command` holds such a value.
std::optional<std::string> unconverted_value(const CLI::App& command) {
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_type_name() != "INT") {
            continue;
        }
        for (const std::string& value : option->results()) {
            int number = 0;
            const char* end = value.data() + value.size();
            const auto read = std::from_chars(value.data(), end, number);
            if (read.ec != std::errc{} || read.ptr != end) {
                return option_names(*option).back() + " '" + value +
                       "': expected a whole number: " + lowered(option->get_description());
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> first_example(const CLI::App& command) {
    const std::string footer = command.get_footer();
    for (const char* heading : {"\nExamples:\n", "\nExample:\n"}) {
        const auto at = footer.find(heading);
        if (at == std::string::npos) {
            continue;
        }
        const auto start = footer.find_first_not_of(' ', at + std::string_view(heading).size());
        const auto end = std::min(footer.find("  ", start), footer.find('\n', start));
        return footer.substr(start, end == std::string::npos ? end : end - start);
    }
    return std::nullopt;
}

std::string help_pointer(const CLI::App& app) {
    for (const CLI::App* command : app.get_subcommands()) {
        if (!command->get_group().empty()) {
            return "Run 'murl " + command->get_name() + " --help' for its options and examples.";
        }
    }
    return "Run 'murl --help' for the commands and their options.";
}

std::string explain(const CLI::App& app, const CLI::ParseError& error,
                    const std::vector<std::string>& names) {
    const std::string the_commands = "the commands are " + joined(names, ", ");
    const auto chosen = app.get_subcommands();
    if (chosen.empty()) {
        const auto words = app.remaining();
        if (words.empty()) {
            return "a command is required; " + the_commands;
        }
        // A word that is no option was meant as the command; an option
        // before any command, as one of murl's own.
        const auto word = std::find_if(words.begin(), words.end(), [](const std::string& given) {
            return !given.starts_with('-');
        });
        if (word == words.end()) {
            const auto meant = closest_option(words.front(), option_names(app));
            return "'" + words.front() + "' is not an option" +
                   (meant ? "; did you mean '" + *meant + "'?" : ";") + " " + the_commands;
        }
        const auto meant = closest_word(*word, names);
        return "'" + *word + "' is not a command" +
               (meant ? "; did you mean '" + names[*meant] + "'?" : ";") + " " + the_commands;
    }
    std::vector<unexpected_word> words;
    add_unexpected(app, words);  // before the command, so given first
    for (const CLI::App* command : chosen) {
        add_unexpected(*command, words);
    }
    if (words.empty()) {
        for (const CLI::App* command : chosen) {
            if (auto said = unconverted_value(*command)) {
                return *said;
            }
            if (auto said = missing_positionals(*command)) {
                return *said;
            }
        }
        return error.what();
    }
    std::vector<std::string> given;
    given.reserve(words.size());
    for (const unexpected_word& word : words) {
        given.push_back(word.word);
    }
    return std::string(words.size() == 1 ? "The following argument was not expected: "
                                         : "The following arguments were not expected: ") +
           joined(given, " ") + suggestions(words);
}

}  // namespace murl
