// The CLI run by a user without root's privileges, for tests of an entry the
// CLI must be unable to read. Root reads a file of any mode, so when the tests
// run as root the sandbox home is handed to an unprivileged user and the CLI
// runs as that user; otherwise everything runs as this process's user, as
// ever. POSIX only (built on systems other than Windows).
//
//   const uid_t user = unprivileged_user();
//   fs::permissions(planted, fs::perms::none);
//   if (can_read_as(planted, user)) { GTEST_SKIP() << "nothing here is unreadable"; }
//   hand_over(home.path(), user);
//   const auto out = run_as_user(cli_command(home.path()).args({"list"}), user);
//
// Safe to use from several threads: nothing process-wide changes; the user is
// taken on by a child process alone, which holds none of another child's pipes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "fixtures/cli_command.h"
#include "platform/process.h"

namespace handoff_integration {

// The user the CLI runs as to be refused what a file's mode refuses: this
// process's user, unless that is root; then uid 65534, the one Linux and the
// BSDs leave to no one ("nobody"), with the group of the same number.
uid_t unprivileged_user() noexcept;

// Makes `user`, and the group of the same number, the owner of `root` and of
// every entry below it; a symbolic link is changed itself, never what it
// points to. Does nothing when `user` is this process's user. Throws
// fixture_error ("failed to hand <path> over to uid <n>: <why>").
void hand_over(const std::filesystem::path& root, uid_t user);

// Whether `user` can open the file or directory at `path` for reading (without
// waiting on a FIFO), tried in a child process that has become `user` when
// that is not this process's user. Throws fixture_error when that child
// cannot be started or cannot become `user`.
bool can_read_as(const std::filesystem::path& path, uid_t user);

// Runs `command` to its end as `user` and returns its exit code and both
// streams, as cli_command::capture does (standard input at end of file, the
// command's program, arguments, environment additions and working directory,
// no time limit). The child drops every supplementary group and takes `user`
// and the group of the same number before it starts the CLI. When `user` is
// this process's user, this is cli_command::capture. Throws fixture_error with
// `label` and the cause when the child cannot be started, cannot become
// `user` or cannot run the CLI, e.g. "failed to run the CLI as another user:
// Permission denied".
captured_output run_as_user(const cli_command& command, uid_t user,
                            std::string_view label = "failed to run the CLI as another user");

}  // namespace handoff_integration
