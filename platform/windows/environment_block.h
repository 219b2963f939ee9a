// This process's environment block as Windows keeps it, for the Windows layer:
// read once here, then converted to UTF-8 (platform::current_environment) or
// merged into a child's block (platform/process.h).
#pragma once

#include <string>
#include <vector>

namespace platform::windows {

// The `NAME=value` entries of the environment block, UTF-16 as the system
// holds them, in order, the hidden `=C:=C:\...` entries included. Empty when
// the system gives no block. The block is freed whether this returns or
// throws. Not safe against a thread that changes the environment meanwhile.
std::vector<std::wstring> environment_block_entries();

}  // namespace platform::windows
