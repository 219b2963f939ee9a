// Every case of the suite, grouped by the files that define them, in the
// order they are written.
#pragma once

#include "suite_case.h"

namespace handoff_integration {

// in_process_cases.cpp: the handoff library called directly.
extern const suite_case extract_from_valid_manifest;
extern const suite_case extract_from_missing_plugin;
extern const suite_case is_same_file_literal_path_equality;
extern const suite_case is_same_file_nonexistent_pair_returns_false;

// pass_through_cases.cpp: no usable newer install, so the CLI runs the
// command itself and says nothing about a handoff.
extern const suite_case handoff_none_when_manifest_missing_passes_through;
extern const suite_case handoff_none_when_manifest_malformed_passes_through;
extern const suite_case handoff_none_when_trel_quarn_missing;
extern const suite_case handoff_none_when_installpath_has_no_binary;

// trampoline_cases.cpp: a newer install that the CLI forwards to, and the
// guard that stops forwarding.
extern const suite_case trampoline_forwards_to_new_binary;
extern const suite_case trampoline_guard_breaks_infinite_loop;

// poll_guard_cases.cpp: the duplicate-listener guard and the handoff child.
extern const suite_case handoff_child_env_bypasses_duplicate_guard;
extern const suite_case handoff_child_does_not_wipe_inbox;

// wrapper_defer_cases.cpp: a CLI under a wrapper defers instead of switching.
extern const suite_case under_wrapper_env_causes_exit_2_and_defer_tag;
extern const suite_case under_wrapper_env_without_handoff_polls_normally;

// pass_through_cases.cpp, written last there: a manifest naming the running
// binary's own directory.
extern const suite_case handoff_none_when_installpath_points_to_same_binary;

}  // namespace handoff_integration
