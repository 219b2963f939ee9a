// platform::create_new_file and platform::rename_over against the real file
// system: a new file is made only where nothing is, and nothing planted at its
// path (a link above all) is ever written through.
#include "platform/file_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "fixtures/temporary_directory.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

TEST(create_new_file, writes_where_nothing_is_and_refuses_whatever_is_there) {
    struct row {
        const char* rule;
        // Plants something at `path`; false when the system cannot make it.
        bool (*plant)(const fs::path& path, const fs::path& outside);
        // Whether create_new_file should succeed. Where it is false, the refusal has to be
        // file_exists, whatever was planted.
        bool created;
    };
    // A planter returns false when it could not set up its case, and the row is then skipped.
    // make_file returns the path it wrote, so a path that is not empty counts as planted.
    const row rows[] = {
        {"nothing there: made", [](const fs::path&, const fs::path&) { return true; }, true},
        {"a file there: refused, left as it was",
         [](const fs::path& path, const fs::path&) { return !make_file(path, "old").empty(); },
         false},
        {"a directory there: refused",
         [](const fs::path& path, const fs::path&) { return fs::create_directory(path); }, false},
        {"a link to a file elsewhere: refused, the file untouched",
         [](const fs::path& path, const fs::path& outside) {
             std::error_code error;
             fs::create_symlink(outside, path, error);
             return !error;
         },
         false},
        {"a link to nothing: refused, nothing made elsewhere",
         [](const fs::path& path, const fs::path& outside) {
             std::error_code error;
             fs::create_symlink(outside.parent_path() / "made-through-a-link", path, error);
             return !error;
         },
         false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.rule);
        const temporary_directory dir = make_temporary_directory();
        // The victim lies outside `store`, in a folder of its own, so that a write through a
        // planted link shows up in a place create_new_file was never given.
        const fs::path outside = make_file(dir.path() / "outside" / "victim", "untouched");
        const fs::path path = dir.path() / "store" / "new";
        fs::create_directories(path.parent_path());
        if (!r.plant(path, outside)) {
            // Windows grants links only with a privilege or in developer mode.
            std::cout << "skipped here: " << r.rule << '\n';
            continue;
        }
        // Both flush modes run against the same planted entry, so the second also shows that the
        // first refusal left the entry in place.
        for (const auto flushed : {platform::flush::no, platform::flush::yes}) {
            const std::error_code error = platform::create_new_file(path, "new", flushed);
            EXPECT_EQ(!error, r.created) << error.message();
            if (r.created) {
                EXPECT_EQ(read_file(path), "new");
                // Clears the path so that the second flush mode finds nothing there again;
                // otherwise it would be refused with file_exists.
                fs::remove(path);
            } else {
                EXPECT_EQ(error, std::errc::file_exists) << error.message();
            }
        }
        EXPECT_EQ(read_file(outside), "untouched");
        // Opening a dangling link for creation can make the file it names. This checks that no
        // such file has appeared, which the victim's content alone would not show.
        EXPECT_FALSE(fs::exists(outside.parent_path() / "made-through-a-link"));
    }
}

TEST(rename_over, replaces_the_file_whole) {
    const temporary_directory dir = make_temporary_directory();
    const fs::path target = make_file(dir.path() / "target", "old");
    for (const auto flushed : {platform::flush::no, platform::flush::yes}) {
        // Made anew in each round, because a successful rename takes the temporary file away.
        const fs::path temporary = make_file(dir.path() / ".target.tmp", "new content");
        EXPECT_FALSE(platform::rename_over(temporary, target, flushed));
        EXPECT_EQ(read_file(target), "new content");
        EXPECT_FALSE(fs::exists(temporary));
    }
    // With no source the call returns an error, and the target must keep its content: a failed
    // replacement may not cost the old file.
    EXPECT_TRUE(platform::rename_over(dir.path() / "missing", target, platform::flush::yes));
    EXPECT_EQ(read_file(target), "new content");
}

}  // namespace
