// What the unit tests need beyond the handoff suite's fixtures, which they use
// as well (fixtures/*.h: temporary directories, sandbox homes, manifests,
// listener registrations, CLI runs, file and text helpers).
//
//   const temporary_directory dir = make_temporary_directory();
//   const auto file = make_file(dir.path() / "install" / "murl", "binary");
//
//   const sandbox_home home = make_home();
//   const auto newer = install_newer_cli(home.path());
//   seed_listener(home.path(), "bob", unused_pid);
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fixtures/files.h"

namespace handoff_integration {

// A process id that no system hands out (Linux stops at 2^22, Windows ids are
// multiples of 4): a registration naming it is one whose listener has ended.
inline constexpr std::uint32_t unused_pid = 0xFFFFFFF1u;

// Writes `bytes` to the file at `path` as write_file does, first creating
// every missing directory above it, and returns `path`. Throws fixture_error.
inline std::filesystem::path make_file(const std::filesystem::path& path,
                                       std::string_view bytes = {}) {
    make_directories(path.parent_path());
    write_file(path, bytes);
    return path;
}

// A newer CLI staged inside the sandbox home `home`: a copy of the CLI under
// test in `<home>/install` (copy_cli_into), and the plugin manifest naming
// that directory (manifest_for). Returns the copy's path. Throws
// fixture_error.
std::filesystem::path install_newer_cli(const std::filesystem::path& home);

}  // namespace handoff_integration
