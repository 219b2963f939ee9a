// murl's --help at 80 columns (murl/help_format.h).
#include "murl/help_format.h"

namespace murl {

// Fills lines greedily; line_start marks where the current line begins in out, so the difference
// from out.size() is its width so far.
std::string wrapped(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t line_start = 0;  // in out
    while (!text.empty()) {
        const std::size_t word_end = text.find_first_of(" \n");
        const std::string_view word = text.substr(0, word_end);
        // The 1 is the blank before the word: at width 10, "hello world" needs 5 + 1 + 5 = 11 and
        // breaks. A word that starts a line is exempt, so an overlong one leaves no empty line
        // above it.
        if (out.size() > line_start && out.size() - line_start + 1 + word.size() > width) {
            out += '\n';
            line_start = out.size();
        } else if (out.size() > line_start) {
            out += ' ';
        }
        out += word;
        if (word_end == std::string_view::npos) {
            break;
        }
        if (text[word_end] == '\n') {
            out += '\n';
            line_start = out.size();
        }
        text.remove_prefix(word_end + 1);
    }
    return out;
}

namespace {

class help_formatter : public CLI::Formatter {
public:
    std::string make_option_desc(const CLI::Option* option) const override {
        return wrapped(option->get_description(), description_width());
    }

    std::string make_subcommand(const CLI::App* command) const override {
        std::stringstream out;
        CLI::detail::format_help(out, command->get_display_name(),
                                 wrapped(command->get_description(), description_width()),
                                 get_column_width());
        return out.str();
    }

private:
    // A column width of 30 leaves 50 bytes. It must not exceed help_columns, or the unsigned
    // subtraction wraps to a huge width.
    std::size_t description_width() const { return help_columns - get_column_width(); }
};

}  // namespace

std::shared_ptr<CLI::Formatter> make_help_formatter() {
    return std::make_shared<help_formatter>();
}

}  // namespace murl
