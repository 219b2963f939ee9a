// Errors and notes on their way to standard error, and the one escape of
// outside text in them (murl/failure.h).
#include "murl/failure.h"

#include "murl/terminal_text.h"
#include "platform/utf8_path.h"

namespace murl {
namespace {

// What the user can do about an entry of the store that murl refused for who
// owns it or may change it; empty for any other error.
std::string advice_for(const store::error& error) {
    if (!error.owner()) {
        return {};
    }
    const std::error_code code = error.code();
    const std::string trust =
        "murl uses no folder or lock file of its store that anyone but this user could have "
        "changed; ";
    if (code == platform::file_refusal::linked) {
        return trust +
               "remove this name (the file it shares stays), and murl makes a lock file "
               "of its own";
    }
    if (code == platform::file_refusal::not_owned) {
        return trust +
               "move it away, or make it this user's (chown) if what it holds can be "
               "trusted; a data root (TREL_HOME) is one user's alone";
    }
    return trust +
           "move it away, or take the others' write permission (chmod go-w) if what "
           "it holds can be trusted; a data root (TREL_HOME) is one user's alone";
}

}  // namespace

failure::failure(const store::error& error, const std::string& context)
    : failure((context.empty() ? "" : context + ": ") + error.action() + " " +
                  platform::utf8_from_path(error.entry()),
              error.owner() ? error.reason() + "; " + advice_for(error) : error.reason()) {}

int report(const failure& error, std::ostream& err) {
    err << "murl: " << printable(error.what()) << '\n' << std::flush;
    return error.code();
}

void note(std::string_view text, std::ostream& err) {
    err << printable(text) << '\n' << std::flush;
}

std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    terminal_text escaped(terminal_text::lines::escaped);
    escaped.take(text, shown);
    escaped.finish(shown);
    return shown;
}

}  // namespace murl
