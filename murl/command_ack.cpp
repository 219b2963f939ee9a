// `murl ack <id> <message>...`: removes the messages; exit code 1 when one of
// them is not there or cannot be removed (each is named; the others are
// removed all the same).
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/usage.h"

namespace murl {
namespace {

struct ack_options {
    std::string id;
    std::vector<std::string> messages;
};

int run_ack(const invocation& context, const ack_options& options) {
    require_valid_agent_id(options.id);
    for (const std::string& name : options.messages) {
        if (!store::is_valid_message_name(name)) {
            throw make_usage_failure("ack " + options.id + ": invalid message name '" + name + "'",
                                     "expected a name as poll prints it, such as "
                                     "00000001776556800000-42-0.msg");
        }
    }
    const auto root = context.homes.open_store(store::data_root::create::no);
    const auto registration = root ? root->open_registration(options.id) : std::nullopt;
    const auto box = registration ? registration->open_inbox() : std::nullopt;
    const std::string command = "ack " + options.id;
    // Every name is tried: one that cannot be removed keeps no other in the
    // inbox, where it would be delivered again.
    int code = exit_status::ok;
    for (const std::string& name : options.messages) {
        try {
            if (!box || !box->acknowledge(name)) {
                report(failure(command, "no message '" + name + "' in the inbox"), std::cerr);
                code = exit_status::failure;
            }
        } catch (const store::error& error) {
            report(failure(error, command), std::cerr);
            code = exit_status::failure;
        }
    }
    return code;
}

constexpr const char* ack_footer =
    R"(Each name is removed from <id>'s inbox; one that is not there, or cannot be
removed, is named on standard error (exit 1) and the others are removed all the
same.

Example:
  murl ack bob 00000001776556800000-42-0.msg    as poll printed the name)";

command_run define_ack(CLI::App& ack, bool&) {
    auto options = std::make_shared<ack_options>();
    ack.add_option("id", options->id, "The agent id")->required();
    ack.add_option("message", options->messages, "Message names, as poll prints them")->required();
    return [options](const invocation& context, printer&) { return run_ack(context, *options); };
}

}  // namespace

extern const command ack_command{"ack",
                                 "Remove messages from an agent's inbox once they are handled",
                                 ack_footer, false, define_ack};

}  // namespace murl
