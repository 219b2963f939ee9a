// The pending-install decision: has a newer CLI been installed through the
// plugin, ready to take over from the one that is running?
//
//   if (auto newer = handoff::find_pending_install(manifest_text, self, "murl")) {
//       hand control to *newer;
//   }
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace handoff {

// Returns the path of the newer CLI executable when all of these hold:
//  - `manifest_text` parses as a plugin manifest (`handoff::parse_manifest`);
//  - its plugin entry yields an `installPath` (`handoff::extract_install_path`)
//    that is an absolute path (`platform::is_absolute_path`: a path that is not
//    would depend on the directory and drive the CLI happens to be started
//    in, so it is never followed), has no name ending in a blank or a dot on
//    Windows (`platform::has_name_ending_in_blank_or_dot`: the Win32 form and
//    the extended-length form would find two files) and holds no
//    NUL (which would cut the path short for the system, and the file found
//    would not be the one the text names);
//  - that directory holds a regular file named `cli_file_name` (links followed);
//  - that file is not `running_executable`: neither by path
//    (`handoff::is_same_file`) nor by file identity (`platform::file_identity_of`:
//    a hard link to the running executable is the same file).
// Otherwise no result; nothing is reported. Never throws. Thread-safe.
std::optional<std::filesystem::path> find_pending_install(
    std::string_view manifest_text, const std::filesystem::path& running_executable,
    std::string_view cli_file_name) noexcept;

}  // namespace handoff
