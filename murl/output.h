// What murl prints, named once: the records its commands hand over, and the
// two printers that write them, one per form (text for people, --json for
// programs). A command says what happened; it never asks which form is wanted.
//
//   const auto printer = json ? murl::make_json_printer(std::cout, std::cerr)
//                             : murl::make_text_printer(std::cout, std::cerr, terminal);
//   printer->queued({.to = id, .name = name, .bytes = text.size()});
//
// The text printer (murl/text_printer.cpp) writes the lines that `murl
// <command> --help` shows; the JSON printer (murl/json_printer.cpp) one JSON
// object per line (murl/json_output.h). Records go to `out`. The notes whose
// words depend on the form go to `err` from the printer: a message filled
// with NUL bytes, and the messages left for the next pulse (a member of the
// pulse in JSON). Notes that read the same in both forms ("No murls.") are
// murl::note's (murl/failure.h). A printer throws nothing but what its
// streams throw; one printer per run, not shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "murl/message_source.h"
#include "platform/current_process.h"

namespace murl {

// One registration of `list`.
struct registration_record {
    // What its descriptor (info.json) says, and whether that listener lives.
    struct listener {
        std::string state;
        platform::process_id pid = 0;
        bool alive = false;
    };
    std::string id;
    std::optional<listener> descriptor;  // none: an id that never listened
    std::size_t messages = 0;
};

// A message that `send` queued.
struct queued_record {
    std::string to;    // the agent id
    std::string name;  // the message's name in the inbox
    std::uint64_t bytes = 0;
};

// What `ack` did with one name: removed it, or not, and then why: the words
// of the failure that the command reports on standard error (murl::report)
// in either form.
struct ack_record {
    std::string id;
    std::string name;
    std::optional<std::string> error;  // none: acknowledged
};

// A message waiting in an inbox, as `inbox` lists it.
struct waiting_record {
    std::string id;    // the agent id whose inbox it is in
    std::string name;  // its name there
    std::uint64_t bytes = 0;
};

// What `inbox` listed: how many messages, and how many it left unlisted
// (beyond store::max_messages_per_pass).
struct inbox_record {
    std::string id;
    std::size_t messages = 0;
    std::size_t left = 0;
};

// How a pulse of `poll` ended.
struct pulse_record {
    enum class outcome { messages, trigger, elapsed };
    outcome how = outcome::elapsed;
    std::size_t messages = 0;  // outcome::messages: how many were printed
    std::size_t left = 0;      // outcome::messages: how many wait for the next pulse
};

class printer {
public:
    printer(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    printer(const printer&) = delete;
    printer& operator=(const printer&) = delete;
    virtual ~printer() = default;

    virtual void registration(const registration_record& record) = 0;
    // A registration that cannot be read, and why (in the words of a failure).
    virtual void broken_registration(const std::string& id, const std::string& why) = 0;
    // The agent id the host has in use.
    virtual void agent_in_use(const std::string& id) = 0;
    virtual void queued(const queued_record& record) = 0;
    // The message `name` of the listener for `id`: exactly source.size()
    // bytes, read from where `source` stands (it may read it twice), through
    // a buffer of a fixed size; the bytes that could not be read are sent as
    // NUL and named on `err`.
    virtual void message(const std::string& id, const std::string& name,
                         const message_source& source) = 0;
    // How the pulse of the listener for `id` ended.
    virtual void pulse(const std::string& id, const pulse_record& record) = 0;
    virtual void acknowledged(const ack_record& record) = 0;
    virtual void waiting(const waiting_record& record) = 0;
    // The end of what `inbox` listed.
    virtual void inbox_listed(const inbox_record& record) = 0;
    // The failure that ends the run, in the words standard error shows
    // after "murl: " and with its exit code, once the text is written there
    // (murl::report). Only the JSON form writes it again, as a record.
    virtual void failed(const std::string& words, int code) = 0;

protected:
    std::ostream& out() const { return out_; }
    std::ostream& err() const { return err_; }

private:
    std::ostream& out_;
    std::ostream& err_;
};

// `to_terminal`: `out` is shown on a terminal (platform::standard_output_is_terminal),
// where a message's text is shown with its control characters but line
// breaks and tabs escaped (murl::terminal_text) rather than written as bytes.
std::unique_ptr<printer> make_text_printer(std::ostream& out, std::ostream& err, bool to_terminal);
std::unique_ptr<printer> make_json_printer(std::ostream& out, std::ostream& err);

}  // namespace murl
