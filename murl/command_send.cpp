#include <iostream>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/json_output.h"
#include "murl/usage.h"
#include "platform/standard_streams.h"
#include "store/inbox.h"
#include "store/utc_time.h"

namespace murl {
namespace {

// The limit, in the words the refusal uses.
std::string limit_text() {
    return std::to_string(store::max_message_bytes) + " bytes (64 MiB)";
}

std::string message_text(const send_options& options) {
    if (!options.words) {
        if (platform::standard_input_is_terminal()) {
            std::cerr << "murl send " << options.id
                      << ": reading the message from standard input to its end: type it, then "
                         "end it with Ctrl-D on a line of its own (Ctrl-Z and Enter on Windows)\n"
                      << std::flush;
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

}  // namespace

int run_send(const invocation& context, const send_options& options) {
    require_valid_agent_id(options.id);
    const std::string text = message_text(options);
    if (!store::fits_in_a_message(text.size())) {
        throw failure("send " + options.id, "the message is larger than the limit of " +
                                                limit_text() + "; nothing was sent");
    }
    const auto root = context.homes.open_store(store::data_root::create::yes);
    const store::inbox box = root->make_registration(options.id).make_inbox();
    const std::string name = box.deposit(text);
    if (options.json) {
        using json = nlohmann::ordered_json;
        const auto sent = store::sent_time_of(name);
        write_json_line(std::cout, {{"type", "queued"},
                                    {"to", options.id},
                                    {"name", name},
                                    {"sent", sent ? json(store::utc_text(*sent)) : json(nullptr)},
                                    {"bytes", text.size()}});
    } else {
        std::cout << name << '\n';
    }
    return exit_status::ok;
}

}  // namespace murl
