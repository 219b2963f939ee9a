// `murl ack <id> <message>...` and `murl ack <id> -`: removes the messages,
// named as arguments or, for "-", one a line on standard input; exit code 1
// when one of them is not there or cannot be removed (each is named; the
// others are removed all the same). With --json, one "ack" object per name.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/usage.h"
#include "platform/standard_streams.h"
#include "store/inbox.h"

namespace murl {
namespace {

// The longest message name (store::is_valid_message_name): a longer line of
// standard input is no name, and only this much of it is ever held.
constexpr std::size_t max_name_bytes = 255;

// Standard input is read this much at a time, however long it is.
constexpr std::size_t input_chunk_bytes = 64 * 1024;

struct ack_options {
    std::string id;
    std::vector<std::string> messages;  // {"-"}: the names are on standard input
};

bool names_from_standard_input(const ack_options& options) {
    return options.messages.size() == 1 && options.messages.front() == "-";
}

constexpr const char* ack_footer =
    R"(Each name is removed from <id>'s inbox; one that is not there, or cannot be
removed, is named on standard error (exit 1) and the others are removed all the
same. With -, the names are read from standard input, one a line.

Examples:
  murl ack bob 00000001776556800000-42-0.msg    as poll printed the name
  printf '%s\n' <name>... | murl ack bob -       names from standard input)";

const char* const name_example =
    "expected a name as poll prints it, such as "
    "00000001776556800000-42-0.msg";

// Removes the messages of one inbox, one name at a time, and says what
// became of each.
class acknowledger {
public:
    acknowledger(const invocation& context, const std::string& id, printer& out)
        : id_(id), command_("ack " + id), out_(out) {
        const auto root = context.homes.open_store(store::data_root::create::no);
        const auto registration = root ? root->open_registration(id) : std::nullopt;
        box_ = registration ? registration->open_inbox() : std::nullopt;
    }

    // Every name is tried: one that cannot be removed keeps no other in the
    // inbox, where it would be delivered again.
    void acknowledge(const std::string& name) {
        try {
            if (box_ && box_->acknowledge(name)) {
                out_.acknowledged({.id = id_, .name = name, .error = std::nullopt});
                return;
            }
            refuse(name, failure(command_, "no message '" + name + "' in the inbox"));
        } catch (const store::error& error) {
            refuse(name, failure(error, command_));
        }
    }

    // `name` is not acknowledged, for the reason `why`.
    void refuse(const std::string& name, const failure& why) {
        report(why, std::cerr);
        out_.acknowledged({.id = id_, .name = name, .error = why.what()});
        code_ = exit_status::failure;
    }

    int code() const { return code_; }

private:
    std::string id_;
    std::string command_;
    printer& out_;
    std::optional<store::inbox> box_;
    int code_ = exit_status::ok;
};

// Hands each line of standard input to `take`, as it comes: without its line
// break (and a carriage return before it), blank lines skipped, and a line
// longer than a name cut to max_name_bytes + 1 bytes, so that what is held
// stays bounded however long the input or its lines.
template <class Take>
void for_each_input_line(const std::string& command, const Take& take) {
    std::string line;
    bool too_long = false;
    const auto finish_line = [&] {
        if (!line.empty() && line.back() == '\r' && !too_long) {
            line.pop_back();
        }
        if (!line.empty()) {
            take(line, too_long);
        }
        line.clear();
        too_long = false;
    };
    for (;;) {
        std::error_code error;
        const std::string chunk = platform::read_standard_input(input_chunk_bytes, error);
        for (const char c : chunk) {
            if (c == '\n') {
                finish_line();
            } else if (line.size() <= max_name_bytes) {
                line.push_back(c);
            } else {
                too_long = true;
            }
        }
        if (error) {
            throw failure(command + ": reading names from standard input", error);
        }
        if (chunk.size() < input_chunk_bytes) {
            break;  // its end
        }
    }
    finish_line();
}

int run_ack(const invocation& context, const ack_options& options, printer& out) {
    require_valid_agent_id(options.id);
    if (!names_from_standard_input(options)) {
        for (const std::string& name : options.messages) {
            if (!store::is_valid_message_name(name)) {
                throw make_usage_failure(
                    "ack " + options.id + ": invalid message name '" + name + "'", name_example);
            }
        }
    }
    acknowledger ack(context, options.id, out);
    if (!names_from_standard_input(options)) {
        for (const std::string& name : options.messages) {
            ack.acknowledge(name);
        }
        return ack.code();
    }
    // A name on standard input that is none is named like one that is not
    // there: the names before it are removed already, and the rest still are.
    const std::string command = "ack " + options.id;
    for_each_input_line(command, [&](const std::string& line, bool too_long) {
        if (too_long) {
            ack.refuse(line, failure(command,
                                     "a line of standard input is longer than a message "
                                     "name can be (" +
                                         std::to_string(max_name_bytes) + " bytes)"));
        } else if (!store::is_valid_message_name(line)) {
            // Escaped here: a failure's words end at a NUL byte.
            ack.refuse(line, failure(command, "invalid message name '" + printable(line) +
                                                  "' on standard input; " + name_example));
        } else {
            ack.acknowledge(line);
        }
    });
    return ack.code();
}

command_run define_ack(CLI::App& ack, bool& json) {
    auto options = std::make_shared<ack_options>();
    ack.add_flag("--json", json,
                 "Print what became of each name as a JSON object on a line of its own: type "
                 "\"ack\", id, name, acked, error");
    ack.add_option("id", options->id, "The agent id")->required();
    ack.add_option("message", options->messages,
                   "Message names, as poll prints them; '-' alone: one a line on standard input")
        ->required();
    return [options](const invocation& context, printer& out) {
        return run_ack(context, *options, out);
    };
}

}  // namespace

extern const command ack_command{"ack",
                                 "Remove messages from an agent's inbox once they are handled",
                                 ack_footer, false, define_ack};

}  // namespace murl
