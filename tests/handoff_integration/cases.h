// Every case of the suite, grouped by the files that define them.
#pragma once

#include "suite_case.h"

namespace handoff_integration {

// in_process_cases.cpp: the handoff library called directly.
extern const suite_case extract_from_valid_manifest;
extern const suite_case extract_from_missing_plugin;
extern const suite_case is_same_file_literal_path_equality;
extern const suite_case is_same_file_nonexistent_pair_returns_false;

}  // namespace handoff_integration
