// `murl send <id> [<text>...]`: puts a message into the agent's inbox and
// prints its name (--json: a "queued" object).
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/suggestion.h"
#include "murl/usage.h"
#include "platform/standard_streams.h"
#include "store/inbox.h"

namespace murl {
namespace {

struct send_options {
    std::string id;
    // Joined with blanks into the message text; no words: standard input.
    std::optional<std::vector<std::string>> words;
};

// The limit, in the words the refusal uses.
std::string limit_text() {
    // The MiB figure is fixed text, so it has to change together with store::max_message_bytes.
    return std::to_string(store::max_message_bytes) + " bytes (64 MiB)";
}

std::string message_text(const send_options& options) {
    if (!options.words) {
        if (platform::standard_input_is_terminal()) {
            note("murl send " + options.id +
                     ": reading the message from standard input to its end: type it, then "
                     "end it with Ctrl-D on a line of its own (Ctrl-Z and Enter on Windows)",
                 std::cerr);
        }
        std::error_code error;
        // One byte past the limit tells a message that is too large, without
        // reading the rest.
        std::string text = platform::read_standard_input(store::max_message_bytes + 1, error);
        if (error) {
            throw failure("reading the message from standard input", error);
        }
        return text;
    }
    std::string text;
    for (const std::string& word : *options.words) {
        if (&word != &options.words->front()) {
            text += ' ';
        }
        text += word;
        if (!store::fits_in_a_message(text.size())) {
            break;
        }
    }
    return text;
}

// A "--" right after the id only marks where the text begins.
void drop_text_separator(send_options& send) {
    if (send.words && !send.words->empty() && send.words->front() == "--") {
        send.words->erase(send.words->begin());
        if (send.words->empty()) {
            send.words.reset();
        }
    }
}

// One line on standard error when `id` has never had a listener (its
// registration has no descriptor): the message waits all the same, but a
// mistyped id would wait for good, so the closest id of the store is named.
// Says nothing when the registration cannot be read: the send went well.
void note_unknown_recipient(const store::data_root& root, const store::registration& recipient,
                            const std::string& id) {
    try {
        if (recipient.descriptor()) {
            return;
        }
        std::vector<std::string> others;
        for (store::registration_entry& entry : root.registrations()) {
            if (entry.id != id) {
                others.push_back(std::move(entry.id));
            }
        }
        const auto meant = closest_word(id, others);
        note("murl send " + id + ": no agent '" + id + "' has listened yet" +
                 (meant ? "; did you mean '" + others[*meant] + "'?" : ""),
             std::cerr);
    } catch (const store::error&) {
    }
}

int run_send(const invocation& context, const send_options& options, printer& out) {
    require_valid_agent_id(options.id);
    const std::string text = message_text(options);
    if (!store::fits_in_a_message(text.size())) {
        throw failure("send " + options.id, "the message is larger than the limit of " +
                                                limit_text() + "; nothing was sent");
    }
    const auto root = context.homes.open_store(store::data_root::create::yes);
    const store::registration recipient = root->make_registration(options.id);
    const store::inbox box = recipient.make_inbox();
    const std::string name = box.deposit(text);
    out.queued({.to = options.id, .name = name, .bytes = text.size()});
    note_unknown_recipient(*root, recipient, options.id);
    return exit_status::ok;
}

constexpr const char* send_footer =
    R"(From the id on, every word is message text, taken as it is: words that look
like options ("--help", "-h", "--json") are text too: murl's options go before
the id ('murl send --help', 'murl send --json bob hi'). A "--" right after the
id only marks where the text begins and is dropped ('murl send bob -- -x' sends
"-x"); a later "--" is text. Without text words, the message is standard
input, every byte of it.

An id that has never had a listener gets the message all the same, and a line
on standard error says so, naming the closest id of the store when one is
close.

Examples:
  murl send bob "the build is green"        the text as words
  murl send bob < report.txt                the text from standard input
  murl send --json bob done                 a "queued" object, for programs)";

command_run define_send(CLI::App& send, bool& json) {
    auto options = std::make_shared<send_options>();
    send.add_flag("--json", json,
                  "Print a JSON object on one line naming the message queued: type "
                  "\"queued\", to, name, sent, bytes (before the id: after it, it is text)");
    // Options only before the id: from the id on, every word is the message's.
    send.positionals_at_end();
    send.add_option("id", options->id, "The receiving agent id")->required();
    send.add_option("text", options->words,
                    "The message text, its words joined by blanks (default: standard input)");
    return [options](const invocation& context, printer& out) {
        drop_text_separator(*options);
        return run_send(context, *options, out);
    };
}

}  // namespace

extern const command send_command{"send", "Put a message into an agent's inbox and print its name",
                                  send_footer, false, define_send};

}  // namespace murl
