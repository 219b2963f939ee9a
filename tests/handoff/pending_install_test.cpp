/*
 * Feeds manifest texts to `handoff::find_pending_install` together with the path of a running
 * binary and the CLI's file name, and checks whether it answers with the path of another binary or
 * with `std::nullopt`. The fixture supplies a temporary directory holding the running binary; the
 * tests lay out install directories beside it and usually let `manifest_for` write the text that
 * names them. The cases go from a plain find, through single conditions that rule one out and
 * other routes to the running file, to oversized, deeply nested and wrongly encoded text.
 */
#include "handoff/pending_install.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/plugin_manifest.h"
#include "fixtures/temporary_directory.h"
#include "handoff/manifest.h"
#include "platform/path_rules.h"
#include "unit_fixtures.h"

namespace {

using handoff_integration::make_file;
using handoff_integration::make_temporary_directory;
using handoff_integration::manifest_for;
using handoff_integration::temporary_directory;
namespace fs = std::filesystem;

constexpr std::string_view cli_name = "murl";

// GoogleTest builds a new fixture object for each test, so files made by one test are not seen by
// the next.
class pending_install : public testing::Test {
protected:
    // Must stay declared above `running`: members are initialised in declaration order, and the
    // initialiser of `running` already calls `dir.path()`.
    const temporary_directory dir = make_temporary_directory();
    const fs::path running = make_file(dir.path() / "running" / "murl", "old");
};

TEST_F(pending_install, finds_a_newer_binary_in_the_install_directory) {
    const fs::path newer = make_file(dir.path() / "install" / "murl", "new");
    // The manifest names the directory, while the expected answer is the file in it: `install`
    // goes in, `install/murl` comes out.
    EXPECT_EQ(handoff::find_pending_install(manifest_for(newer.parent_path()), running, cli_name),
              newer);
}

TEST_F(pending_install, finds_nothing_unless_every_condition_holds) {
    make_file(dir.path() / "empty" / ".keep");
    // `murl` exists here but as a directory, so a check for mere existence would accept it.
    fs::create_directories(dir.path() / "dir-named-like-the-cli" / "murl");
    const fs::path other_name = make_file(dir.path() / "other-name" / "murl-old", "new");
    // Used by the last row alone, which needs a real second `murl` in front of the NUL; without it
    // a lookup cut short there would find nothing and the row would prove little.
    const fs::path newer = make_file(dir.path() / "install" / "murl", "new");

    struct row {
        const char* rule;
        std::string manifest;
    };
    const row rows[] = {
        {"the manifest is not JSON", "NOT JSON"},
        {"the manifest is empty", ""},
        {"no entry for the plugin", R"({"plugins":{"other@mp":[{"installPath":"/x"}]}})"},
        {"the install directory does not exist", manifest_for(dir.path() / "missing")},
        {"the install directory holds no CLI", manifest_for(dir.path() / "empty")},
        {"the CLI's name is a directory", manifest_for(dir.path() / "dir-named-like-the-cli")},
        {"the binary has another name", manifest_for(other_name.parent_path())},
        {"the install is the running binary", manifest_for(running.parent_path())},
        {"a relative install path", R"({"plugins":{"trel@quarn":[{"installPath":"install"}]}})"},
        {"an empty install path", R"({"plugins":{"trel@quarn":[{"installPath":""}]}})"},
        // The system stops at the NUL and finds the running binary, whose
        // text the same-file check would not see.
        {"an install path holding a NUL",
         manifest_for(fs::path(running.native() + fs::path::string_type(1, '\0')))},
        // Here the system would stop at the NUL and find another, newer murl:
        // the text names no directory, whatever its first part names.
        {"an install path holding a NUL after a newer murl's path",
         manifest_for(fs::path(newer.native() + fs::path::string_type(1, '\0') +
                               fs::path("elsewhere").native()))},
    };
    // `EXPECT_EQ` lets the loop go on after a failure, and `r.rule` tells which row failed.
    for (const row& r : rows) {
        EXPECT_EQ(handoff::find_pending_install(r.manifest, running, cli_name), std::nullopt)
            << r.rule;
    }
}

TEST_F(pending_install, sees_the_running_binary_under_another_name) {
    fs::create_directories(dir.path() / "hard-linked-install");
    // Both names now lead to one file though their path texts differ, so comparing texts cannot
    // reveal that the install is the running binary.
    fs::create_hard_link(running, dir.path() / "hard-linked-install" / "murl");
    EXPECT_EQ(handoff::find_pending_install(manifest_for(dir.path() / "hard-linked-install"),
                                            running, cli_name),
              std::nullopt);
}

TEST_F(pending_install, sees_the_running_binary_through_a_link) {
    if (platform::native_path_style != platform::path_style::posix) {
        GTEST_SKIP() << "symbolic links need privileges on Windows";
    }
    // The link is the directory, not the binary: `linked-install/murl` reaches the running file
    // through a linked parent.
    fs::create_directory_symlink(running.parent_path(), dir.path() / "linked-install");
    EXPECT_EQ(handoff::find_pending_install(manifest_for(dir.path() / "linked-install"), running,
                                            cli_name),
              std::nullopt);
}

TEST_F(pending_install, survives_huge_deep_and_broken_manifests) {
    const fs::path newer = make_file(dir.path() / "install" / "murl", "new");
    const std::string real = manifest_for(newer.parent_path());

    // JSON allows whitespace around the top-level value, so 8 MiB of blanks on either side leaves
    // the manifest valid and its entry must still be found.
    const std::string padding(8 * 1024 * 1024, ' ');
    EXPECT_EQ(handoff::find_pending_install(padding + real + padding, running, cli_name), newer)
        << "a manifest of many megabytes";

    // The brackets balance, so depth is the only strain: a reader that recursed once per level
    // would need 200000 nested calls.
    const std::size_t depth = 200000;
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_EQ(handoff::find_pending_install(deep, running, cli_name), std::nullopt)
        << "deeply nested arrays";
    const std::string unclosed(depth, '{');
    EXPECT_EQ(handoff::find_pending_install(unclosed, running, cli_name), std::nullopt)
        << "deeply nested and unclosed";

    // The entry beside a member nested to the limit is found; one level more
    // and the manifest offers nothing, however it goes on.
    const auto nested_beside = [&](std::size_t arrays) {
        // `real.substr(1)` drops the opening brace of `real`, so its members continue the object
        // begun here. With `arrays` at 2 the text starts `{"deep":[[]],` and the members of `real`
        // follow.
        return R"({"deep":)" + std::string(arrays, '[') + std::string(arrays, ']') + "," +
               real.substr(1);
    };
    // The enclosing object counts as a level too, so `max_manifest_depth - 1` arrays inside it
    // reach the limit exactly.
    EXPECT_EQ(handoff::find_pending_install(nested_beside(handoff::max_manifest_depth - 1), running,
                                            cli_name),
              newer)
        << "nested to the limit";
    EXPECT_EQ(handoff::find_pending_install(nested_beside(handoff::max_manifest_depth), running,
                                            cli_name),
              std::nullopt)
        << "nested one level past the limit";
    // A depth count that ignored quoting would see 1000 open arrays here that never close.
    const std::string brackets_in_text =
        R"({"text":")" + std::string(1000, '[') + R"(",)" + real.substr(1);
    EXPECT_EQ(handoff::find_pending_install(brackets_in_text, running, cli_name), newer)
        << "brackets inside a string nest nothing";

    EXPECT_EQ(handoff::find_pending_install("\xff\xfe{\x80}", running, cli_name), std::nullopt)
        << "not UTF-8";
    // The byte stands in an ordinary literal because raw strings do not process escapes. In UTF-8,
    // 0xE9 opens a three-byte sequence, but a quote follows it; the JSON around it is well formed,
    // so the encoding alone is at fault.
    const std::string latin1 = R"({"plugins":{"trel@quarn":[{"installPath":"/caf)"
                               "\xe9"
                               R"("}]}})";
    EXPECT_EQ(handoff::find_pending_install(latin1, running, cli_name), std::nullopt)
        << "a path that is not UTF-8";
}

}  // namespace
