// What the store makes is the user's alone, whatever the umask: it takes bits
// away (022 would leave a folder 0755 had it been made so), and can take even
// the owner's own (0277 would leave the owner unable to write again).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/files.h"
#include "fixtures/sandbox_home.h"
#include "store/data_root.h"
#include "store_sandbox.h"

namespace {

using namespace handoff_integration;
using store_sandbox::make_store_home;

// Sets the umask for as long as it lives.
class umask_scope {
public:
    // umask() sets the new mask and returns the one before it, so one call both applies `mask` and
    // saves what the destructor must put back.
    explicit umask_scope(mode_t mask) : earlier_(::umask(mask)) {}
    ~umask_scope() { ::umask(earlier_); }
    // A copy would put the earlier mask back a second time, perhaps while another scope still
    // needs its own.
    umask_scope(const umask_scope&) = delete;
    umask_scope& operator=(const umask_scope&) = delete;

private:
    mode_t earlier_;
};

// lstat looks at the entry itself and not at what a symbolic link points to. On failure the 0
// returned matches neither 0700 nor 0600, so the comparison fails too.
mode_t permissions_of(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        ADD_FAILURE() << "cannot look at " << path;
        return 0;
    }
    return status.st_mode & 07777;
}

class store_under_a_umask : public testing::TestWithParam<mode_t> {};

TEST_P(store_under_a_umask, makes_folders_0700_and_files_0600) {
    // Made before the mask is set, so the home itself keeps its ordinary permissions and only the
    // store's own entries are under test.
    const temporary_directory home = make_store_home();
    std::vector<std::filesystem::path> folders;
    std::vector<std::filesystem::path> files;
    {
        const umask_scope mask(GetParam());
        const auto root =
            store::data_root::open(data_root(home.path()), store::data_root::create::yes);
        ASSERT_TRUE(root.has_value());
        const store::registration registration = root->make_registration("bob");
        registration.claim(store::listener_info_for("bob", "test"), false);
        const store::inbox box = registration.make_inbox();
        // Deposited before archive_all, this message moves to the archive folder. The one
        // deposited after it stays in the inbox, so files of both places are checked.
        const std::string archived = box.deposit("archived");
        const auto moved = box.archive_all(registration.make_archive());
        ASSERT_TRUE(moved.folder.has_value());
        const std::string waiting = box.deposit("waiting");

        folders = {root->path(), root->path() / "murlery",        registration.path(),
                   box.path(),   registration.path() / "archive", *moved.folder};
        files = {box.path() / waiting, *moved.folder / archived, registration.path() / "info.json",
                 registration.path() / "ready", registration.path() / ".lock"};
    }
    for (const auto& folder : folders) {
        EXPECT_EQ(permissions_of(folder), 0700u) << folder;
    }
    for (const auto& file : files) {
        EXPECT_EQ(permissions_of(file), 0600u) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(store, store_under_a_umask, testing::Values(mode_t{022}, mode_t{0277}),
                         [](const testing::TestParamInfo<mode_t>& row) {
                             // Each octal digit is three bits: 0277 gives 2, 7 and 7, so the test
                             // is named umask_0277.
                             return "umask_0" + std::to_string(row.param >> 6 & 7) +
                                    std::to_string(row.param >> 3 & 7) +
                                    std::to_string(row.param & 7);
                         });

}  // namespace
