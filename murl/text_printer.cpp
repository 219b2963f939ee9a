// The text form of murl's output, for people: the lines `murl <command>
// --help` describes (murl/output.h).
#include <array>
#include <sstream>

#include "murl/failure.h"
#include "murl/output.h"
#include "murl/terminal_text.h"
#include "platform/error_text.h"
#include "store/inbox.h"
#include "store/utc_time.h"

namespace murl {
namespace {

class text_printer final : public printer {
public:
    text_printer(std::ostream& out, std::ostream& err, bool to_terminal)
        : printer(out, err), to_terminal_(to_terminal) {}

    void registration(const registration_record& record) override {
        // One write per line, so that a line is never split between writes.
        std::ostringstream line;
        line << record.id;
        if (record.descriptor) {
            line << " state=" << printable(record.descriptor->state)
                 << " pid=" << record.descriptor->pid
                 << " alive=" << (record.descriptor->alive ? "yes" : "no");
        } else {
            line << " state=none";
        }
        line << " messages=" << record.messages << '\n';
        out() << line.str();
    }

    void broken_registration(const std::string& id, const std::string& why) override {
        out() << id << " state=broken: " << printable(why) << '\n';
    }

    void agent_in_use(const std::string& id) override { out() << id << '\n'; }

    void queued(const queued_record& record) override { out() << record.name << '\n'; }

    // "MESSAGE:<name> bytes=<n>", a line break, the n bytes and a line break.
    // n is the size the file had when it was opened, and exactly n bytes
    // follow, so that no text can forge the next header. On a terminal the
    // bytes are shown instead, with their control characters escaped
    // (murl::terminal_text): a person reads them there, and a text could
    // otherwise retitle or clear the terminal.
    void message(const std::string& id, const std::string& name,
                 const message_source& source) override {
        out() << "MESSAGE:" << name << " bytes=" << source.size() << '\n';
        std::array<char, 64 * 1024> buffer{};
        terminal_text shown(terminal_text::lines::kept);
        std::string escaped;
        const auto write = [&](std::string_view bytes) {
            out().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
        const message_copied copied = copy_message(source, buffer, [&](std::string_view bytes) {
            if (!to_terminal_) {
                write(bytes);
                return true;
            }
            escaped.clear();
            shown.take(bytes, escaped);
            write(escaped);
            return true;
        });
        if (to_terminal_) {
            escaped.clear();
            shown.finish(escaped);
            write(escaped);
        }
        if (const std::uint64_t missing = source.size() - copied.read; missing > 0) {
            report(
                failure("poll " + id + ": message '" + name + "'",
                        (copied.error ? "reading it failed: " + platform::error_text(copied.error)
                                      : std::string("it was cut short while it was read")) +
                            "; its last " + std::to_string(missing) + " bytes were sent as NUL"),
                err());
        }
        out() << '\n';
    }

    void pulse(const std::string& id, const pulse_record& record) override {
        if (record.how == pulse_record::outcome::trigger) {
            out() << "PULSE_TRIGGER\n";
        } else if (record.how == pulse_record::outcome::messages && record.left > 0) {
            note("poll " + id + ": " + std::to_string(record.left) +
                     " more waiting for the next pulse (a pulse delivers at most " +
                     std::to_string(store::max_messages_per_pass) + ", the oldest first)",
                 err());
        }
    }

    void waiting(const waiting_record& record) override {
        const auto sent = store::sent_time_of(record.name);
        std::ostringstream line;
        line << record.name << " bytes=" << record.bytes
             << " sent=" << (sent ? store::utc_text(*sent) : std::string("none")) << '\n';
        out() << line.str();
    }

    void inbox_listed(const inbox_record& record) override {
        if (record.left > 0) {
            note("inbox " + record.id + ": " + std::to_string(record.left) +
                     " more waiting, not listed (at most " +
                     std::to_string(store::max_messages_per_pass) + " are, the oldest first)",
                 err());
        }
    }

    // Both said on standard error already (murl::report), and an ack that
    // succeeds is silent: nothing more to print.
    void acknowledged(const ack_record&) override {}
    void failed(const std::string&, int) override {}

private:
    bool to_terminal_;
};

}  // namespace

std::unique_ptr<printer> make_text_printer(std::ostream& out, std::ostream& err, bool to_terminal) {
    return std::make_unique<text_printer>(out, err, to_terminal);
}

}  // namespace murl
