#include <iostream>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/usage.h"
#include "platform/standard_streams.h"

namespace murl {
namespace {

std::string message_text(const send_options& options) {
    if (!options.words) {
        std::error_code error;
        std::string text = platform::read_standard_input(error);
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
    }
    return text;
}

}  // namespace

int run_send(const invocation& context, const send_options& options) {
    require_valid_agent_id(options.id);
    const std::string text = message_text(options);
    const auto root = context.homes.open_store(store::data_root::create::yes);
    const store::inbox box = root->make_registration(options.id).make_inbox();
    std::cout << box.deposit(text) << '\n';
    return exit_status::ok;
}

}  // namespace murl
