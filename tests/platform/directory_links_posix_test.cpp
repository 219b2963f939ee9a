// POSIX: a symbolic link below an open folder is never followed, whatever is
// asked of it: opened as a folder or a file, locked, written or made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "fixtures/files.h"
#include "fixtures/temporary_directory.h"
#include "platform/directory.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

class link_below_a_folder : public testing::Test {
protected:
    void SetUp() override {
        make_file(outside_.path() / "file", "outside");
        fs::create_symlink(outside_.path(), dir_.path() / "to_folder");
        fs::create_symlink(outside_.path() / "file", dir_.path() / "to_file");
        // The target is never created, so a file appearing there would prove that something wrote
        // through the link.
        fs::create_symlink(outside_.path() / "none", dir_.path() / "dangling");
        std::error_code error;
        folder_ = platform::directory::open(dir_.path(), error);
        ASSERT_TRUE(folder_) << error.message();
    }

    temporary_directory dir_ = make_temporary_directory();
    temporary_directory outside_ = make_temporary_directory();
    // Declared last, so the open folder is destroyed before the temporary directories.
    std::optional<platform::directory> folder_;
};

TEST_F(link_below_a_folder, is_a_link_and_neither_folder_nor_file) {
    std::error_code error;
    for (const char* name : {"to_folder", "to_file", "dangling"}) {
        EXPECT_EQ(folder_->kind_of(name, error), platform::entry_kind::link) << name;
        EXPECT_FALSE(folder_->open_folder(name, error)) << name;
        // Checking the exact error matters for dangling: following it would fail as well, but with
        // a missing target instead of a refused link.
        EXPECT_EQ(error, platform::file_refusal::link) << name << ": " << error.message();
        EXPECT_FALSE(folder_->open_file(name, 1000, error)) << name;
        EXPECT_EQ(error, platform::file_refusal::link) << name << ": " << error.message();
        // With a wait of zero the attempt is judged at once instead of being retried.
        EXPECT_FALSE(folder_->lock(name, std::chrono::milliseconds(0), error)) << name;
        EXPECT_EQ(error, platform::file_refusal::link) << name << ": " << error.message();
    }
}

TEST_F(link_below_a_folder, is_never_made_into_a_folder_or_written_through) {
    std::error_code error;
    EXPECT_FALSE(folder_->make_folder("to_folder", error));
    EXPECT_EQ(error, platform::file_refusal::link);
    EXPECT_FALSE(folder_->make_folder("dangling", error));
    // The link itself takes the name, so creating a new file there reports that it exists, even
    // though the link's target doesn't.
    EXPECT_EQ(folder_->create_new_file("dangling", "x", platform::flush::no),
              std::errc::file_exists);
    EXPECT_FALSE(fs::exists(outside_.path() / "none")) << "written through a dangling link";
    EXPECT_EQ(read_file(outside_.path() / "file"), "outside");
}

TEST_F(link_below_a_folder, goes_itself_when_removed_or_renamed_over) {
    make_file(dir_.path() / "new", "inside");
    // Both rename and remove_file return an error code, so false here means success. The rename
    // replaces the link itself, which is why to_file then reads inside while the outside file
    // keeps its text.
    EXPECT_FALSE(folder_->rename("new", "to_file", platform::flush::no));
    EXPECT_EQ(read_file(dir_.path() / "to_file"), "inside");
    EXPECT_FALSE(folder_->remove_file("to_folder"));
    // symlink_status looks at the entry itself. A plain exists would follow a link and so judge
    // its target instead of the name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.path() / "to_folder")));
    EXPECT_EQ(read_file(outside_.path() / "file"), "outside");
}

}  // namespace
