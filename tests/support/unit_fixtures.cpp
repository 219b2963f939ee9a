/*
 * Builds an install directory inside a sandbox home, puts a CLI copy there, then writes the home's
 * manifest for that same directory.
 */
#include "unit_fixtures.h"

#include "fixtures/plugin_manifest.h"
#include "fixtures/sandbox_home.h"

namespace handoff_integration {

std::filesystem::path install_newer_cli(const std::filesystem::path& home) {
    const std::filesystem::path install_dir = home / "install";
    make_directories(install_dir);
    std::filesystem::path copy = copy_cli_into(install_dir);
    write_manifest(home, manifest_for(install_dir));
    return copy;
}

}  // namespace handoff_integration
