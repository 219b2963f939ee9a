/*
 * Checks handoff::is_same_file first on paths with no file behind them, where the text alone has
 * to decide, then on real files reached through links, `..` and names differing in letter case.
 * The tests on real files build them in a temporary directory, and skip where the platform or file
 * system cannot set up the case.
 */
#include "handoff/is_same_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/temporary_directory.h"
#include "platform/path_rules.h"
#include "unit_fixtures.h"

namespace {

using handoff_integration::make_file;
using handoff_integration::make_temporary_directory;
using handoff_integration::temporary_directory;
namespace fs = std::filesystem;

TEST(is_same_file, answers_equal_texts_without_the_file_existing) {
    const fs::path missing("/nonexistent/a/murl");
    EXPECT_TRUE(handoff::is_same_file(missing, missing));
    // A doubled separator and a trailing one must not make the paths differ, even with no file to
    // open.
    EXPECT_TRUE(handoff::is_same_file(fs::path("/nonexistent/a//murl/"), missing));
    EXPECT_FALSE(handoff::is_same_file(missing, fs::path("/nonexistent/b/murl")));
}

TEST(is_same_file, follows_links_and_resolves_dot_dot_for_existing_files) {
    if (platform::native_path_style != platform::path_style::posix) {
        GTEST_SKIP() << "symbolic links need privileges on Windows";
    }
    const temporary_directory dir = make_temporary_directory();
    const fs::path file = make_file(dir.path() / "real" / "murl", "binary");
    // `other` has to exist because POSIX walks through it to resolve `other/..`; the row through
    // `missing` fails at that step, though its text would reduce to the same path.
    fs::create_directory(dir.path() / "other");
    fs::create_symlink(file, dir.path() / "link-to-murl");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "link-to-dir");

    struct row {
        const char* rule;
        fs::path a;
        fs::path b;
        bool same;
    };
    const row rows[] = {
        {"a link and its target", dir.path() / "link-to-murl", file, true},
        {"a path through a linked directory", dir.path() / "link-to-dir" / "murl", file, true},
        {"a .. name that leads back", dir.path() / "other" / ".." / "real" / "murl", file, true},
        {"a .. name that leads nowhere", dir.path() / "missing" / ".." / "real" / "murl", file,
         false},
        {"an existing file and a missing one", file, dir.path() / "real" / "gone", false},
        {"a name in other letter case that does not exist", dir.path() / "real" / "MURL", file,
         false},
    };
    for (const row& r : rows) {
        EXPECT_EQ(handoff::is_same_file(r.a, r.b), r.same) << r.rule;
        // The answer must not depend on which argument is the link or the missing path.
        EXPECT_EQ(handoff::is_same_file(r.b, r.a), r.same) << r.rule << " (swapped)";
    }
}

TEST(is_same_file, tells_apart_two_files_whose_names_differ_in_letter_case) {
    const temporary_directory dir = make_temporary_directory();
    const fs::path lower = make_file(dir.path() / "murl", "a");
    // Asked before the second file is made: where case is ignored, `MURL` already finds `murl`, so
    // there could not be two files to compare.
    if (fs::exists(dir.path() / "MURL")) {
        GTEST_SKIP() << "this file system ignores letter case";
    }
    const fs::path upper = make_file(dir.path() / "MURL", "b");
    EXPECT_FALSE(handoff::is_same_file(lower, upper));
}

}  // namespace
