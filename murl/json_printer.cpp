// The JSON form of murl's output, for programs (--json): each record as one
// JSON object on a line of its own, with a "type" (murl/output.h,
// murl/json_output.h).
#include "murl/failure.h"
#include "murl/json_output.h"
#include "murl/output.h"
#include "platform/error_text.h"
#include "store/inbox.h"
#include "store/utc_time.h"

namespace murl {
namespace {

using json = nlohmann::ordered_json;

class json_printer final : public printer {
public:
    using printer::printer;

    void registration(const registration_record& record) override {
        const auto& info = record.descriptor;
        write_json_line(out(), {{"type", "registration"},
                                {"id", record.id},
                                {"state", info ? json(info->state) : json(nullptr)},
                                {"pid", info ? json(info->pid) : json(nullptr)},
                                {"alive", info ? json(info->alive) : json(nullptr)},
                                {"messages", record.messages},
                                {"error", nullptr}});
    }

    void broken_registration(const std::string& id, const std::string& why) override {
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
        const auto sent = store::sent_time_of(record.name);
        write_json_line(out(), {{"type", "queued"},
                                {"to", record.to},
                                {"name", record.name},
                                {"sent", sent ? json(store::utc_text(*sent)) : json(nullptr)},
                                {"bytes", record.bytes}});
    }

    void message(const std::string& id, const std::string& name,
                 const message_source& source) override {
        const json_message_written written = write_json_message(out(), name, source);
        if (written.nul_filled() == 0) {
            return;
        }
        const std::string why =
            written.error        ? "reading it failed: " + platform::error_text(written.error)
            : written.unread > 0 ? std::string("it was cut short while it was read")
                                 : std::string("it changed while it was read");
        report(failure("poll " + id + ": message '" + name + "'",
                       why + "; " + std::to_string(written.nul_filled()) +
                           " of its bytes were sent as NUL (\"nul_filled\")"),
               err());
    }

    void pulse(const std::string&, const pulse_record& record) override {
        if (record.how == pulse_record::outcome::trigger) {
            write_json_line(out(), {{"type", "pulse"}, {"outcome", "trigger"}});
        } else if (record.how == pulse_record::outcome::elapsed) {
            write_json_line(out(), {{"type", "pulse"}, {"outcome", "elapsed"}});
        } else {
            json outcome = {
                {"type", "pulse"}, {"outcome", "messages"}, {"messages", record.messages}};
            if (record.left > 0) {
                outcome["left"] = record.left;
            }
            write_json_line(out(), outcome);
        }
    }
};

}  // namespace

std::unique_ptr<printer> make_json_printer(std::ostream& out, std::ostream& err) {
    return std::make_unique<json_printer>(out, err);
}

}  // namespace murl
