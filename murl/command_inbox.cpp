// `murl inbox <id> [--text] [--json]`: lists the messages waiting in an
// agent's inbox, oldest first (at most a pulse's worth, as poll reads them),
// without registering, so that a person or a host sees what waits while the
// listener, if one runs, goes on as it was. Each is one line,
//   <name> bytes=<n> sent=<time|none>
// or with --text as poll prints it; with --json a "waiting" object each (or a
// "message" one with --text), and an "inbox" object last.
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/usage.h"
#include "platform/file_refusal.h"
#include "store/inbox.h"

namespace murl {
namespace {

struct inbox_options {
    std::string id;
    bool text = false;
};

int run_inbox(const invocation& context, const inbox_options& options, printer& out) {
    require_valid_agent_id(options.id);
    // Opened, never made: looking makes no folder, and touches nothing that
    // a listener holds (its lock, info.json, ready) or watches for.
    const auto root = context.homes.open_store(store::data_root::create::no);
    const auto registration = root ? root->open_registration(options.id) : std::nullopt;
    const auto box = registration ? registration->open_inbox() : std::nullopt;
    store::message_pass pass;
    int code = exit_status::ok;
    if (box) {
        const std::string command = "inbox " + options.id;
        pass = box->for_each_message(
            [&](const std::string& name, const platform::readable_file& file) {
                if (options.text) {
                    out.message(options.id, name, message_source(file));
                } else {
                    out.waiting({.id = options.id, .name = name, .bytes = file.size()});
                }
            },
            [&](const store::refused_entry& entry) {
                report(failure(command + ": message '" + entry.name + "' not read",
                               platform::read_refusal_reason(entry.why, entry.limit.value_or(0))),
                       std::cerr);
                code = exit_status::failure;
            });
    }
    out.inbox_listed({.id = options.id, .messages = pass.delivered, .left = pass.left});
    return code;
}

constexpr const char* inbox_footer =
    R"(Lists the messages waiting in the inbox of <id>, oldest first, one a line,
  <name> bytes=<n> sent=<time the name holds, or none>
(with --text, each as poll prints it: "MESSAGE:<name> bytes=<n>", a line break,
its text and a line break), at most 1000, and how many more wait on standard
error. It registers nothing and changes nothing: a listener for <id> goes on
listening, and the messages stay for it. Exit code 1 when a message cannot be
read (it is named; the others are listed).

With --json, one line per message holding one JSON object,
  {"type":"waiting","id":<id>,"name":<name>,"sent":<time>,"sent_ns":<ns>,
   "bytes":<n>}
(with --text a "message" object as poll --json writes it), then
  {"type":"inbox","id":<id>,"messages":<count listed>,"left":<count not>}.

Examples:
  murl inbox bob                            what waits for bob, one a line
  murl inbox bob --text --json              the same with the text, for programs)";

command_run define_inbox(CLI::App& inbox, bool& json) {
    auto options = std::make_shared<inbox_options>();
    inbox.add_option("id", options->id, "The agent id whose inbox to list")->required();
    inbox.add_flag("--text", options->text, "Print each message's text too, as poll does");
    inbox.add_flag("--json", json,
                   "Print each message, and then the count, as a JSON object on a line of its own "
                   "(see below)");
    return [options](const invocation& context, printer& out) {
        return run_inbox(context, *options, out);
    };
}

}  // namespace

extern const command inbox_command{"inbox",
                                   "List the messages waiting for an agent, without listening",
                                   inbox_footer, false, define_inbox};

}  // namespace murl
