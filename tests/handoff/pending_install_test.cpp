#include "handoff/pending_install.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "handoff/path_equality.h"
#include "temp_dir.h"

namespace {

using test_support::temp_dir;
namespace fs = std::filesystem;

constexpr std::string_view cli_name = "murl";

// The manifest as the host writes it, naming `dir` as the install directory.
std::string manifest_naming(const fs::path& dir) {
    std::string escaped;
    for (char c : dir.string()) {
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return R"({"version":2,"plugins":{"trel@quarn":[{"installPath":")" + escaped +
           R"(","version":"2.0.0","scope":"user"}]}})";
}

class pending_install : public testing::Test {
protected:
    temp_dir dir;
    fs::path running = dir.write("running/murl", "old");
};

TEST_F(pending_install, finds_a_newer_binary_in_the_install_directory) {
    const fs::path newer = dir.write("install/murl", "new");
    EXPECT_EQ(
        handoff::find_pending_install(manifest_naming(newer.parent_path()), running, cli_name),
        newer);
}

TEST_F(pending_install, finds_nothing_unless_every_condition_holds) {
    dir.write("empty/.keep");
    fs::create_directories(dir.path() / "dir-named-like-the-cli" / "murl");
    const fs::path other_name = dir.write("other-name/murl-old", "new");

    struct row {
        const char* rule;
        std::string manifest;
    };
    const row rows[] = {
        {"the manifest is not JSON", "NOT JSON"},
        {"the manifest is empty", ""},
        {"no entry for the plugin", R"({"plugins":{"other@mp":[{"installPath":"/x"}]}})"},
        {"the install directory does not exist", manifest_naming(dir.path() / "missing")},
        {"the install directory holds no CLI", manifest_naming(dir.path() / "empty")},
        {"the CLI's name is a directory", manifest_naming(dir.path() / "dir-named-like-the-cli")},
        {"the binary has another name", manifest_naming(other_name.parent_path())},
        {"the install is the running binary", manifest_naming(running.parent_path())},
        {"a relative install path", R"({"plugins":{"trel@quarn":[{"installPath":"install"}]}})"},
        {"an empty install path", R"({"plugins":{"trel@quarn":[{"installPath":""}]}})"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(handoff::find_pending_install(r.manifest, running, cli_name), std::nullopt)
            << r.rule;
    }
}

TEST_F(pending_install, sees_the_running_binary_through_a_link) {
    if (handoff::native_path_style != handoff::path_style::posix) {
        GTEST_SKIP() << "symbolic links need privileges on Windows";
    }
    fs::create_directory_symlink(running.parent_path(), dir.path() / "linked-install");
    EXPECT_EQ(handoff::find_pending_install(manifest_naming(dir.path() / "linked-install"), running,
                                            cli_name),
              std::nullopt);
}

TEST_F(pending_install, survives_huge_deep_and_broken_manifests) {
    const fs::path newer = dir.write("install/murl", "new");
    const std::string real = manifest_naming(newer.parent_path());

    const std::string padding(8 * 1024 * 1024, ' ');
    EXPECT_EQ(handoff::find_pending_install(padding + real + padding, running, cli_name), newer)
        << "a manifest of many megabytes";

    const std::size_t depth = 200000;
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_EQ(handoff::find_pending_install(deep, running, cli_name), std::nullopt)
        << "deeply nested arrays";
    const std::string unclosed(depth, '{');
    EXPECT_EQ(handoff::find_pending_install(unclosed, running, cli_name), std::nullopt)
        << "deeply nested and unclosed";

    EXPECT_EQ(handoff::find_pending_install("\xff\xfe{\x80}", running, cli_name), std::nullopt)
        << "not UTF-8";
    const std::string latin1 = R"({"plugins":{"trel@quarn":[{"installPath":"/caf)"
                               "\xe9"
                               R"("}]}})";
    EXPECT_EQ(handoff::find_pending_install(latin1, running, cli_name), std::nullopt)
        << "a path that is not UTF-8";
}

}  // namespace
