// The words about every command (murl/general_help.h): the end of
// `murl --help`, and the sections of the man page beyond the commands' help.
#include "murl/general_help.h"

namespace murl {

// Starts right after the opening parenthesis and ends without a line break, because general_help
// supplies the blank line that follows. A const pointer at namespace scope is private to its file
// by default; the extern here and in the header is what lets other files link to it.
extern const char* const introduction =
    R"(murl passes messages between coding agents on one machine. Each agent listens
on an id; any program may send to one. A listener's poll prints what waits in
its inbox, and ack removes what it has handled.)";

// Quotation marks can stand unescaped in this raw string. Only a closing parenthesis directly
// followed by a quotation mark would end it early; a text that needs that pair takes a delimiter,
// as whoami_footer does with R"help(.
extern const char* const examples =
    R"(  murl send bob "the build is green"     queue a message for bob
  murl poll bob listen --json            wait up to 30 s, print bob's messages
  murl ack bob <name>                    remove a message once it is handled)";

// Builds a new string on each call from two constants that need no run-time initialization, so it
// does not depend on the order in which files are initialized. The result has no final line break.
std::string general_help() {
    // The std::string conversion has to come first: introduction is a plain pointer, and adding a
    // literal to it would not compile. The adjacent literals at the end are joined into one before
    // the last + applies.
    return std::string(introduction) + "\n\nExamples:\n" + examples +
           "\n\n'murl <command> --help' says all about a command, with an example; 'man murl'\n"
           "says it all: exit codes, the store, the environment and the handoff.";
}

// The raw string keeps \xNN and \x1b as visible backslashes; in an ordinary literal the second
// would become a real ESC byte and the first would not compile. The 1 MiB stated for the manifest
// repeats max_manifest_bytes (1 << 20) in murl/handoff_steps.h, so the two have to change
// together.
extern const char* const more_description =
    R"(Agent ids are 1 to 64 letters, digits, '.', '_' and '-', starting with a letter
or digit and not ending in '.'; names that Windows keeps for devices (CON, PRN,
AUX, NUL, COM0-COM9, LPT0-LPT9, in any case, with or without an extension) are
refused on every platform, so that a store can move between them.

Text that murl echoes in its diagnostics (ids, paths, arguments) shows control
characters and bytes that are not UTF-8 as \xNN: ESC reads \x1b.

Output for programs: list, whoami, send and poll take --json, and then print
one JSON object per line, each with a "type" member ("registration",
"agent_in_use", "queued", "message", "pulse"), with the same exit codes and
the same words on standard error. 'murl <command> --help' names the members.

A newer murl is one installed through the host's plugin (the trel@quarn entry
of <home>/.claude/plugins/installed_plugins.json) that is not this one. A
handoff is one hop: a murl started by one (MURL_HANDOFF_CHILD=1) hands off no
further. A manifest that is not a regular file, or is larger than 1 MiB,
offers no newer murl, and murl says so in one line on standard error.)";

// The numbers repeat the constants of murl/exit_status.h by hand, so a new or changed status needs
// an edit in both places. Each entry starts two blanks in, and its further lines are indented
// deeper, which keeps them part of the same entry. In the closing pair of parentheses the first is
// text and the second ends the raw string.
extern const char* const exit_codes =
    R"(  0   done; poll also when it printed messages and named on standard error
      others that it could not deliver (not a regular file, unreadable)
  1   failed, a refused duplicate listener included ("DUPLICATE:<id>"),
      ack named something that is no message in the inbox or that it could
      not remove (each is named; the other names are still removed), list
      showed a registration as "state=broken" (the others are still
      listed), or standard output could not be written
      ("murl: writing standard output: <why>"; a message sent or printed
      stays in its inbox all the same)
  2   poll under a wrapper left the switch to a newer murl
      ("HANDOFF_DEFER:<id>")
  3   poll without --psyche waited one pulse and no message came
  64  the command line was not understood (an unknown command, an invalid
      agent id, a bad option); a mistyped command or option is named with
      the closest one (at most 2 edits, and 1 for every 2 letters typed))";

// The guard is set by forward_at_start_up, and the handoff child and relay pid variables are set
// together by relay_to_newer; a change to what those functions pass on has to be repeated here.
extern const char* const environment_variables =
    R"(  HOME                      the home holding the host's .claude
                            (on Windows USERPROFILE first, then HOME)
  TREL_HOME                 murl's data root (default <home>/.trel); an
                            absolute path without '.' or '..' components,
                            anything else is refused (exit 1). murl creates
                            the data root, never a directory above it: a
                            missing home is an error (exit 1)
  TREL_TRAMPOLINE_GUARD=1   never hand the command line over to a newer murl
                            at start-up (set on the murl such a handover runs)
  MURL_HANDOFF_CHILD=1      started by a listener handing its id over: hands
                            off no further, and ends with that listener
  MURL_RELAY_PID            set with it: the pid of that listener; a murl
                            that no longer has it above itself ends at once
  MURL_UNDER_WRAPPER=1      a wrapper switches to a newer murl itself: no
                            handover at start-up, poll defers (exit 2)
  MURL_SESSION_ID           recorded in a listener's registration)";

// Unlike the two texts before it, this one opens with a paragraph at the margin, and a blank line
// parts it from the entries. The plugin manifest's path is too long for the left column, so its
// description starts on the next line, at the same indent as the others.
extern const char* const store_files =
    R"(Messages live in <data root>/murlery/<id>/inbox, one regular file each, under
a name as murl gives them: letters, digits, '.', '_' and '-', ending in
".msg", at most 64 MiB. Anything else there is left alone. A message is on
storage before send prints its name. No link below the data root is ever
followed, and what murl makes there is the user's alone (folders 0700, files
0600). A folder or lock file of the store that another user owns, or that
others may write, is refused with its owner and mode, never used: a data root
is one user's alone.

  <data root>/murlery/<id>/inbox/      the messages waiting for <id>
  <data root>/murlery/<id>/info.json   its listener's registration: state
                                       ("listener", "stopped"), pid, session
  <data root>/murlery/<id>/archive/    the messages a --setup moved aside
  <home>/.claude/LIVE_AGENT_IDS.json   written by the host: whoami prints its
                                       "last_used" member
  <home>/.claude/plugins/installed_plugins.json
                                       written by the host's plugin manager:
                                       where murl looks for a newer murl)";

}  // namespace murl
