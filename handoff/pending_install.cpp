#include "handoff/pending_install.h"

#include <system_error>

#include "handoff/is_same_file.h"
#include "handoff/manifest.h"
#include "platform/file_identity.h"
#include "platform/path_rules.h"
#include "platform/utf8_path.h"

namespace handoff {

std::optional<std::filesystem::path> find_pending_install(
    std::string_view manifest_text, const std::filesystem::path& running_executable,
    std::string_view cli_file_name) noexcept {
    try {
        const auto doc = parse_manifest(manifest_text);
        if (!doc) {
            return std::nullopt;
        }
        const auto install_path = extract_install_path(*doc);
        if (!install_path) {
            return std::nullopt;
        }
        // A NUL ends the path for every system call, so the file that would
        // be run is not the one the path text names, and the same-file check
        // below would compare the wrong texts.
        if (install_path->find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        const std::filesystem::path install_dir = platform::path_from_utf8(*install_path);
        if (!platform::is_absolute_path(install_dir) ||
            platform::has_name_ending_in_blank_or_dot(install_dir)) {
            return std::nullopt;
        }
        const std::filesystem::path candidate =
            install_dir / platform::path_from_utf8(cli_file_name);
        std::error_code error;
        if (!std::filesystem::is_regular_file(candidate, error)) {
            return std::nullopt;
        }
        if (is_same_file(candidate, running_executable)) {
            return std::nullopt;
        }
        // The running file under another name (a hard link) is no newer one.
        const auto candidate_identity = platform::file_identity_of(candidate);
        if (candidate_identity &&
            candidate_identity == platform::file_identity_of(running_executable)) {
            return std::nullopt;
        }
        return candidate;
    } catch (...) {
        // Text that is no valid path, or memory exhaustion.
        return std::nullopt;
    }
}

}  // namespace handoff
