/*
 * Looks up a newer murl through the plugin manifest and moves the work to it: by replacing this
 * process, by running it as a child, or by leaving the switch to a wrapper. The two functions that
 * start a program build its process_spec, give up if the command line is too long, announce the
 * handoff and only then start it. A start that fails is reported, and the caller carries on with
 * the work itself. The variables set in each spec tell the started murl how it came to run, which
 * is what keeps it from handing off again in the same way.
 */
#include "murl/handoff_steps.h"

#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "handoff/manifest.h"
#include "handoff/pending_install.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/handoff_switches.h"
#include "platform/current_executable.h"
#include "platform/current_process.h"
#include "platform/error_text.h"
#include "platform/process.h"
#include "platform/readable_file.h"
#include "platform/run_in_place.h"
#include "platform/utf8_path.h"

namespace murl {
namespace {

// The spec names the program separately, so {"murl", "poll", "bob"} becomes {"poll", "bob"}.
std::vector<std::string> without_program_name(const std::vector<std::string>& arguments) {
    // A process can be started with no arguments at all, and begin() + 1 on an empty vector would
    // be undefined.
    if (arguments.empty()) {
        return {};
    }
    return std::vector<std::string>(arguments.begin() + 1, arguments.end());
}

// Why the newer murl is not started, when its command line is longer than
// the system passes on whole: started anyway, it would run another command
// (wine cuts the line) or not at all (Windows refuses it).
std::optional<std::string> overlong_line(const platform::process_spec& spec) {
    // A result here means "do not start": no value is the good case. The text is worded to follow
    // "<what failed>: " in the callers' reports.
    const auto overlong = platform::overlong_command_line_of(spec);
    if (!overlong) {
        return std::nullopt;
    }
    return "its command line would be " + std::to_string(overlong->length) +
           " UTF-16 units with the final NUL, more than the " + std::to_string(overlong->limit) +
           " a program can be started with";
}

}  // namespace

std::optional<std::filesystem::path> find_newer_murl(const home_directories& homes,
                                                     const handoff_switches& switches) {
    // A handoff child is the end of the one hop a handoff may take: whatever
    // the manifest says, it neither forwards nor relays.
    if (switches.handoff_child) {
        return std::nullopt;
    }
    const auto manifest = homes.plugin_manifest();
    if (!manifest) {
        return std::nullopt;
    }
    // Said once per run, although a listener looks again after its pulse.
    static bool said = false;
    // Every refusal worth a line goes through here, so returning its result both reports and
    // declines the handoff.
    const auto no_handoff = [&](const std::string& why) -> std::optional<std::filesystem::path> {
        // std::exchange sets the flag and yields its old value: the first call sees false and
        // reports, later ones see true and stay silent, even when their reason differs.
        if (!std::exchange(said, true)) {
            report(failure("plugin manifest " + platform::utf8_from_path(*manifest),
                           why + "; no handoff"),
                   std::cerr);
        }
        return std::nullopt;
    };
    std::error_code error;
    const auto file = platform::readable_file::open(*manifest, max_manifest_bytes, error);
    const auto text = file ? file->read_all(max_manifest_bytes, error) : std::nullopt;
    // The error is tested before the text, because a failed read leaves the text empty too. Only
    // an empty result without an error means that no manifest is there, which is normal and stays
    // silent.
    if (error) {
        return no_handoff(platform::read_refusal_reason(error, max_manifest_bytes));
    }
    if (!text) {
        return std::nullopt;
    }
    // Done on the raw text, so that find_pending_install is never given a manifest nested past the
    // limit. A depth of exactly max_manifest_depth is still accepted.
    if (handoff::nests_deeper_than(*text, handoff::max_manifest_depth)) {
        return no_handoff("nested deeper than " + std::to_string(handoff::max_manifest_depth) +
                          " levels");
    }
    // The lookup compares installs with the running executable; without that path this murl could
    // be taken for a newer one.
    const auto self = platform::current_executable(error);
    if (error) {
        return std::nullopt;
    }
    return handoff::find_pending_install(*text, self, platform::executable_file_name("murl"));
}

void forward_at_start_up(const std::filesystem::path& newer,
                         const std::vector<std::string>& arguments) {
    const platform::process_spec spec{
        .program = newer,
        .arguments = without_program_name(arguments),
        .environment = {{std::string(trampoline_guard_variable), "1"}},
        .working_directory = {},
    };
    // Checked ahead of the announcement, so that no HANDOFF line is written for a forward that is
    // not attempted.
    if (const auto why = overlong_line(spec)) {
        report(failure("trampoline to " + platform::utf8_from_path(newer),
                       *why + "; running this murl instead"),
               std::cerr);
        return;
    }
    // This line bypasses report, which escapes its text itself, so the path needs printable here.
    // It must be out before the next call, which does not return on success.
    std::cerr << "HANDOFF: trampoline -> " << printable(platform::utf8_from_path(newer)) << '\n'
              << std::flush;
    // Coming back at all means failure, so there is no success case to test.
    const platform::run_in_place_failure failed = platform::run_in_place(spec);
    report(failure("trampoline " + std::string(failed.step) + " failed",
                   platform::error_text(failed.error) + "; running this murl instead"),
           std::cerr);
}

int defer_to_wrapper(const std::string& id, const std::filesystem::path& newer) {
    // The path comes last on the line, so one that contains blanks can still be read whole, up to
    // the line break.
    std::cerr << "HANDOFF_DEFER:" << id << " newer=" << printable(platform::utf8_from_path(newer))
              << '\n'
              << std::flush;
    return exit_status::handoff_deferred;
}

std::vector<std::string> handoff_child_arguments(const poll_options& options) {
    std::vector<std::string> arguments{"poll", options.id, options.mode};
    for (const poll_option_row& row : poll_option_rows) {
        if (!row.passed_on) {
            continue;
        }
        // The row's value is a pointer to a member of poll_options, and its type tells a flag from
        // a number. get_if yields a pointer to that member pointer, hence the two stars in
        // options.**flag.
        if (const auto* flag = std::get_if<bool poll_options::*>(&row.value)) {
            if (options.**flag) {
                arguments.emplace_back(row.name);
            }
        } else {
            // Numbers are passed even when they equal the default, so the newer murl's own default
            // cannot change the pulse. Name and value are separate arguments: a pulse of 30 gives
            // "--pulse-interval", "30".
            arguments.emplace_back(row.name);
            // std::get throws if a row ever holds a third kind of value, so a new kind needs its
            // own branch.
            arguments.push_back(std::to_string(options.*std::get<int poll_options::*>(row.value)));
        }
    }
    return arguments;
}

// A value is the exit code of a relay that ran; no value means that the caller still has to
// listen.
std::optional<int> relay_to_newer(const poll_options& options, const std::filesystem::path& newer) {
    const std::string& id = options.id;
    const platform::process_spec spec{
        .program = newer,
        .arguments = handoff_child_arguments(options),
        .environment = {{std::string(handoff_child_variable), "1"},
                        {std::string(relay_pid_variable),
                         std::to_string(platform::current_process_id())}},
        .working_directory = {},
    };
    if (const auto why = overlong_line(spec)) {
        report(failure("handing " + id + " over to " + platform::utf8_from_path(newer),
                       *why + "; listening here instead"),
               std::cerr);
        return std::nullopt;
    }
    std::cerr << "HANDOFF:" << id << " target=" << printable(platform::utf8_from_path(newer))
              << '\n'
              << std::flush;
    // The child writes to the same standard output; anything still buffered here would otherwise
    // appear after the child's messages.
    std::cout.flush();
    std::error_code error;
    const platform::exit_code code = platform::run_standing_in(spec, error);
    // The code counts only when no error is set, so a child that ran and exited with 1 is not
    // mistaken for one that never started.
    if (error) {
        report(failure("handing " + id + " over to " + platform::utf8_from_path(newer) + " failed",
                       platform::error_text(error) + "; listening here instead"),
               std::cerr);
        return std::nullopt;
    }
    return code;
}

}  // namespace murl
