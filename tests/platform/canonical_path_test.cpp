// platform::canonical_path, and handoff::is_same_file through it, against the
// real file system of the platform the tests run on: relative and long paths,
// other spellings of one file, links, and paths that name nothing.
#include "platform/canonical_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "fixtures/temporary_directory.h"
#include "handoff/is_same_file.h"
#include "platform/target_os.h"

namespace {

namespace fs = std::filesystem;
using native_text = fs::path::string_type;

constexpr bool on_windows = platform::is_windows;

// The classic limit of Win32 paths, in UTF-16 units.
constexpr std::size_t max_path = 260;

// Wine puts WINECONFIGDIR into the environment of every program it runs.
bool under_wine() {
    return std::getenv("WINECONFIGDIR") != nullptr;
}

// The canonical path's text: compared as text, so that two results must agree
// in every unit (letter case of names and drive included), and printed in full
// when they do not.
std::optional<native_text> canonical_text(const fs::path& p) {
    auto canonical = platform::canonical_path(p);
    if (!canonical) {
        return std::nullopt;
    }
    return canonical->native();
}

// Another way of writing the path of an existing file or directory.
struct spelling {
    const char* rule;
    fs::path path;
    fs::path same_as;
};

// `row.path` canonicalises to exactly what `row.same_as` does, and so names
// the same file.
void expect_same_canonical_path(const spelling& row) {
    SCOPED_TRACE(row.rule);
    const auto expected = canonical_text(row.same_as);
    ASSERT_TRUE(expected) << row.same_as;
    EXPECT_EQ(canonical_text(row.path), expected);
    EXPECT_TRUE(handoff::is_same_file(row.path, row.same_as));
}

bool starts_with(const native_text& text, const fs::path& head) {
    return text.starts_with(head.native());
}

// The absolute path `p` in a form that opens whatever its length: on Windows
// with the extended-length prefix, elsewhere as it is.
fs::path openable(const fs::path& p) {
    if (!on_windows || starts_with(p.native(), R"(\\?\)")) {
        return p;
    }
    return fs::path(R"(\\?\)") += p.native();
}

void write_file(const fs::path& p) {
    std::ofstream out(openable(p), std::ios::binary);
    out << "contents";
    ASSERT_TRUE(out.good()) << "cannot write " << p;
}

// Swaps the letter case of the drive letter that starts `p` (`C:` <-> `c:`).
fs::path with_other_drive_case(const fs::path& p) {
    using unit = native_text::value_type;
    native_text text = p.native();
    if (text.size() >= 2 && text[1] == ':') {
        const unit c = text[0];
        text[0] = (c >= 'a' && c <= 'z') ? static_cast<unit>(c - 'a' + 'A')
                                         : static_cast<unit>(c - 'A' + 'a');
    }
    return fs::path(std::move(text));
}

// Makes `dir` the current directory for its lifetime. The tests of one
// executable run one after another, so no other test sees the change.
class current_directory_scope {
public:
    explicit current_directory_scope(const fs::path& dir) : previous_(fs::current_path()) {
        fs::current_path(dir);
    }
    current_directory_scope(const current_directory_scope&) = delete;
    current_directory_scope& operator=(const current_directory_scope&) = delete;
    ~current_directory_scope() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }

private:
    fs::path previous_;
};

// Each test gets a fresh directory below the system temporary directory,
// holding `Sub/Murl.exe`, and removed with everything in it afterwards.
class canonical_path_test : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(root_ / "Sub");
        file_ = root_ / "Sub" / "Murl.exe";
        ASSERT_NO_FATAL_FAILURE(write_file(file_));
        canonical_file_ = canonical_text(file_);
        ASSERT_TRUE(canonical_file_) << "the test's own file has no canonical path: " << file_;
    }

    // Paths below the directory may be too long for its handle to remove them.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(openable(root_), ignored);
    }

    // Creates the file `root/long/<names>` whose path is exactly `length`
    // units long, with its directories, and returns its path.
    fs::path make_file_of_length(std::size_t length) const {
        fs::path p = root_ / "long";
        fs::create_directory(openable(p));
        char letter = 'a';
        for (;;) {
            const std::size_t remaining = length - p.native().size();
            // Every step adds a separator and at least one unit of name, and
            // never leaves a single unit that could not make a name of its own.
            std::size_t step = std::min<std::size_t>(remaining, 101);
            if (remaining - step == 1) {
                --step;
            }
            p /= std::string(step - 1, letter++);
            if (step == remaining) {
                write_file(p);
                return p;
            }
            fs::create_directory(openable(p));
        }
    }

    const handoff_integration::temporary_directory root_dir_ =
        handoff_integration::make_temporary_directory();
    const fs::path root_ = root_dir_.path();
    fs::path file_;
    std::optional<native_text> canonical_file_;
};

TEST_F(canonical_path_test, gives_an_absolute_path_with_the_names_as_stored) {
    const fs::path canonical(*canonical_file_);
    EXPECT_TRUE(starts_with(canonical.native(), on_windows ? R"(\\?\)" : "/")) << canonical;
    for (const fs::path& name : canonical.relative_path()) {
        EXPECT_TRUE(name != "." && name != "..") << canonical;
    }
    EXPECT_EQ(canonical.filename().native(), fs::path("Murl.exe").native());
    EXPECT_EQ(canonical.parent_path().filename().native(), fs::path("Sub").native());
}

TEST_F(canonical_path_test, resolves_dot_and_dot_dot_names) {
    fs::create_directory(root_ / "Other");
    const spelling rows[] = {
        {"a .. name back into the directory", root_ / "Sub" / ".." / "Sub" / "Murl.exe", file_},
        {"a .. name through a sibling", root_ / "Other" / ".." / "Sub" / "Murl.exe", file_},
        {"a . name", root_ / "." / "Sub" / "." / "Murl.exe", file_},
        {"a directory, through ..", root_ / "Sub" / "..", root_},
        {"a directory, through . and ..", root_ / "Other" / "." / ".." / "Sub", root_ / "Sub"},
    };
    for (const auto& row : rows) {
        expect_same_canonical_path(row);
    }
}

TEST_F(canonical_path_test, resolves_relative_paths_against_the_current_directory) {
    const current_directory_scope in_root(root_);
    const spelling rows[] = {
        {"a relative file", fs::path("Sub") / "Murl.exe", file_},
        {"a relative file after .", fs::path(".") / "Sub" / "Murl.exe", file_},
        {"a relative file through ..", fs::path("Sub") / ".." / "Sub" / "Murl.exe", file_},
        {"a relative directory", fs::path("Sub"), root_ / "Sub"},
        {"the current directory", fs::path("."), root_},
    };
    for (const auto& row : rows) {
        expect_same_canonical_path(row);
    }
    EXPECT_EQ(canonical_text(fs::path("Sub") / "Missing.exe"), std::nullopt);
}

TEST_F(canonical_path_test, resolves_drive_relative_and_rooted_paths_against_the_current_drive) {
    if (!on_windows) {
        GTEST_SKIP() << "only Windows paths have drives";
    }
    const current_directory_scope in_root(root_);
    const fs::path rooted_without_drive = file_.root_directory() / file_.relative_path();
    const fs::path drive_relative = file_.root_name() / fs::path("Sub") / "Murl.exe";
    for (const fs::path& p : {rooted_without_drive, drive_relative}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(canonical_text(p), canonical_file_);
        EXPECT_TRUE(handoff::is_same_file(p, file_));
    }
}

// One test per path length: around the length from which a path takes the
// extended-length form, around the classic limit of 260, and far beyond both.
class canonical_path_length_test : public canonical_path_test,
                                   public testing::WithParamInterface<std::size_t> {};

TEST_P(canonical_path_length_test, opens_a_path_of_this_length) {
    const std::size_t length = GetParam();
    if (root_.native().size() + 8 > length) {
        GTEST_SKIP() << "the temporary directory alone is longer than " << length
                     << " units: " << root_;
    }
    if (under_wine() && length > max_path) {
        GTEST_SKIP() << "wine's GetFinalPathNameByHandleW returns no path much longer than "
                        "MAX_PATH (260 units); Windows itself returns paths of any length";
    }
    fs::path p;
    ASSERT_NO_FATAL_FAILURE(p = make_file_of_length(length));
    ASSERT_EQ(p.native().size(), length);
    const fs::path dir = p.parent_path();

    const auto canonical = canonical_text(p);
    ASSERT_TRUE(canonical) << p;
    if (on_windows) {
        EXPECT_TRUE(starts_with(*canonical, R"(\\?\)")) << fs::path(*canonical);
    }
    EXPECT_EQ(canonical_text(dir / ".." / dir.filename() / p.filename()), canonical);
    EXPECT_EQ(canonical_text(dir / "Missing.exe"), std::nullopt);

    // Relative, as it is and with enough detours through .. to make its text
    // longer than the path it leads to.
    const current_directory_scope in_root(root_);
    const fs::path relative = p.lexically_relative(root_);
    fs::path detour = relative.parent_path();
    while (detour.native().size() < length) {
        detour = detour / ".." / detour.filename();
    }
    for (const fs::path& spelling : {relative, detour / relative.filename()}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(canonical_text(spelling), canonical);
        EXPECT_TRUE(handoff::is_same_file(spelling, p));
    }
}

INSTANTIATE_TEST_SUITE_P(lengths, canonical_path_length_test,
                         testing::Values(246, 247, 259, 260, 400, 1000),
                         [](const testing::TestParamInfo<std::size_t>& row) {
                             return std::to_string(row.param) + "_units";
                         });

TEST_F(canonical_path_test, names_in_other_letter_case_give_the_stored_names) {
    if (!on_windows) {
        GTEST_SKIP() << "POSIX file systems tell names apart by letter case";
    }
    const spelling rows[] = {
        {"every name upper case", root_ / "SUB" / "MURL.EXE", file_},
        {"every name lower case", root_ / "sub" / "murl.exe", file_},
        {"mixed case", root_ / "sUB" / "mURL.eXE", file_},
        {"a directory", root_ / "SUB", root_ / "Sub"},
    };
    for (const auto& row : rows) {
        expect_same_canonical_path(row);
        EXPECT_TRUE(handoff::is_same_file(row.same_as, row.path)) << row.rule;
    }
}

TEST_F(canonical_path_test, drive_letter_case_does_not_matter) {
    if (!on_windows) {
        GTEST_SKIP() << "only Windows paths have drives";
    }
    ASSERT_EQ(file_.root_name().native().size(), 2u) << "not on a drive: " << file_;
    const fs::path other_drive_case = with_other_drive_case(file_);
    EXPECT_EQ(canonical_text(other_drive_case), canonical_file_);
    EXPECT_TRUE(handoff::is_same_file(other_drive_case, file_));
    // With a name in other letter case too, only canonicalisation can tell.
    const fs::path other_name_case = with_other_drive_case(root_) / "SUB" / fs::path("murl.exe");
    EXPECT_EQ(canonical_text(other_name_case), canonical_file_);
    EXPECT_TRUE(handoff::is_same_file(other_name_case, file_));
}

TEST_F(canonical_path_test, opens_extended_length_paths_as_written) {
    if (!on_windows) {
        GTEST_SKIP() << "the extended-length form exists on Windows only";
    }
    const fs::path extended = openable(file_);
    ASSERT_TRUE(starts_with(extended.native(), R"(\\?\)"));
    EXPECT_EQ(canonical_text(extended), canonical_file_);
    EXPECT_TRUE(handoff::is_same_file(extended, file_));
    // A canonical path is itself in this form, and stays what it is.
    EXPECT_EQ(canonical_text(fs::path(*canonical_file_)), canonical_file_);
}

TEST_F(canonical_path_test, paths_that_name_nothing_have_no_canonical_form) {
    const struct {
        const char* rule;
        fs::path path;
    } rows[] = {
        {"a missing file", root_ / "Sub" / "Missing.exe"},
        {"a file in a missing directory", root_ / "Missing" / "Murl.exe"},
        {"a file used as a directory", file_ / "Murl.exe"},
        {"the empty path", fs::path()},
        {"a path with a NUL character",
         fs::path(root_.native() + native_text(1, '\0') + fs::path("x").native())},
        {"a name with characters Windows rejects", root_ / "Sub" / "Mu<r>l|.exe"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        EXPECT_EQ(canonical_text(row.path), std::nullopt);
        EXPECT_FALSE(handoff::is_same_file(row.path, file_));
        EXPECT_FALSE(handoff::is_same_file(file_, row.path));
    }
}

TEST_F(canonical_path_test, other_spellings_of_a_missing_file_are_not_the_same_file) {
    const fs::path missing = root_ / "Sub" / "Missing.exe";
    // Written the same way, a path is its own file without anything existing.
    EXPECT_TRUE(handoff::is_same_file(missing, missing));
    for (const fs::path& other :
         {root_ / "Sub" / "MISSING.EXE", root_ / "Sub" / ".." / "Sub" / "Missing.exe"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(handoff::is_same_file(missing, other));
    }
}

TEST_F(canonical_path_test, follows_symbolic_links) {
    const fs::path link = root_ / "Link.exe";
    std::error_code error;
    fs::create_symlink(file_, link, error);
    if (error) {
        // Windows grants it only with a privilege or in developer mode, and
        // some C++ libraries for Windows do not implement it at all.
        GTEST_SKIP() << "cannot create a symbolic link here: " << error.message();
    }
    if (!fs::is_symlink(link)) {
        GTEST_SKIP() << "the system reported a symbolic link it did not create";
    }
    EXPECT_EQ(canonical_text(link), canonical_file_);
    EXPECT_TRUE(handoff::is_same_file(link, file_));

    const fs::path dangling = root_ / "Dangling.exe";
    fs::create_symlink(root_ / "Missing.exe", dangling);
    EXPECT_EQ(canonical_text(dangling), std::nullopt);
    EXPECT_FALSE(handoff::is_same_file(dangling, root_ / "Missing.exe"));
}

}  // namespace
