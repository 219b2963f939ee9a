// The JSON form of murl's output, for programs (--json): each record as one
// JSON object on a line of its own, with a "type" (murl/output.h,
// murl/json_output.h).
#include "murl/failure.h"
#include "murl/json_output.h"
#include "murl/output.h"
#include "platform/error_text.h"
#include "store/inbox.h"

namespace murl {
namespace {

using json = nlohmann::ordered_json;

// Turns what a command reports into JSON records on out(), through write_json_line for most of
// them and write_json_message for a message's text. Keys appear in the order they are written
// here, because ordered_json keeps insertion order. A registration or an ack that lacks a value
// writes null for it and keeps the key. The class adds no state of its own to the two streams its
// base holds, and err() gets words only when a message had to be filled with NUL bytes.
class json_printer final : public printer {
public:
    using printer::printer;

    void registration(const registration_record& record) override {
        const auto& info = record.descriptor;
        // With no descriptor, state, pid and alive are all null, which tells an id that never
        // listened from one whose listener is gone (alive is false). Both branches are wrapped in
        // json because the two sides of ?: need one type.
        write_json_line(out(), {{"type", "registration"},
                                {"id", record.id},
                                {"state", info ? json(info->state) : json(nullptr)},
                                {"pid", info ? json(info->pid) : json(nullptr)},
                                {"alive", info ? json(info->alive) : json(nullptr)},
                                {"messages", record.messages},
                                {"error", nullptr}});
    }

    void broken_registration(const std::string& id, const std::string& why) override {
        // The same seven keys in the same order as registration writes, so a reader can take both
        // as one shape and tell this one by its state and error.
        write_json_line(out(), {{"type", "registration"},
                                {"id", id},
                                {"state", "broken"},
                                {"pid", nullptr},
                                {"alive", nullptr},
                                {"messages", nullptr},
                                {"error", printable(why)}});
    }

    void agent_in_use(const std::string& id) override {
        write_json_line(out(), {{"type", "agent_in_use"}, {"id", id}});
    }

    void queued(const queued_record& record) override {
        json queued{{"type", "queued"}, {"to", record.to}, {"name", record.name}};
        // Called before bytes is set, so that anything it adds stands between name and bytes;
        // waiting keeps the same order.
        add_sent_time(queued, record.name);
        queued["bytes"] = record.bytes;
        write_json_line(out(), queued);
    }

    void message(const std::string& id, const std::string& name,
                 const message_source& source) override {
        const json_message_written written = write_json_message(out(), id, name, source);
        // The record is already on out() by now; a message read in full leaves err() untouched.
        if (written.nul_filled() == 0) {
            return;
        }
        // The order of the tests matters: a failed read is named first, even if bytes were also
        // left unread. With no error and nothing unread but 3 bytes filled, the note ends "it
        // changed while it was read; 3 of its bytes were sent as NUL".
        const std::string why =
            written.error        ? "reading it failed: " + platform::error_text(written.error)
            : written.unread > 0 ? std::string("it was cut short while it was read")
                                 : std::string("it changed while it was read");
        report(failure("poll " + id + ": message '" + name + "'",
                       why + "; " + std::to_string(written.nul_filled()) +
                           " of its bytes were sent as NUL (\"nul_filled\")"),
               err());
    }

    void pulse(const std::string& id, const pulse_record& record) override {
        // The last branch takes whatever is neither trigger nor elapsed, so a new outcome needs a
        // test of its own here or it is printed as "messages".
        const char* outcome = record.how == pulse_record::outcome::trigger   ? "trigger"
                              : record.how == pulse_record::outcome::elapsed ? "elapsed"
                                                                             : "messages";
        write_json_line(out(), {{"type", "pulse"},
                                {"id", id},
                                {"outcome", outcome},
                                {"messages", record.messages},
                                {"left", record.left}});
    }

    void acknowledged(const ack_record& record) override {
        // acked is derived from error, so the two cannot disagree: true goes with null, false with
        // the words of the failure.
        write_json_line(out(),
                        {{"type", "ack"},
                         {"id", record.id},
                         {"name", record.name},
                         {"acked", !record.error},
                         {"error", record.error ? json(printable(*record.error)) : json(nullptr)}});
    }

    void waiting(const waiting_record& record) override {
        json waiting{{"type", "waiting"}, {"id", record.id}, {"name", record.name}};
        add_sent_time(waiting, record.name);
        waiting["bytes"] = record.bytes;
        write_json_line(out(), waiting);
    }

    void inbox_listed(const inbox_record& record) override {
        write_json_line(out(), {{"type", "inbox"},
                                {"id", record.id},
                                {"messages", record.messages},
                                {"left", record.left}});
    }

    // The words as standard error shows them (murl::report), escapes and all.
    void failed(const std::string& words, int code) override {
        write_json_line(out(), {{"type", "error"}, {"message", printable(words)}, {"code", code}});
        // This record ends the run, so it is pushed out of the stream's buffer here and does not
        // depend on a later flush.
        out().flush();
    }
};

}  // namespace

std::unique_ptr<printer> make_json_printer(std::ostream& out, std::ostream& err) {
    return std::make_unique<json_printer>(out, err);
}

}  // namespace murl
