/*
 * Pins down how paths are compared and classified as text, under POSIX and Windows rules alike.
 * Each test passes a table of paths and a style to a check function, which calls the platform
 * function for every row and reports the row's rule on a mismatch. The style is passed explicitly
 * in the tables, so both sets of rules run on whatever system builds the tests; one test alone
 * uses the native style. The absolute-path and trailing-character tables also repeat every row as
 * wide text, while comparison of wide paths has a small test of its own.
 */
#include "platform/path_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace {

using platform::path_style;

// One pair of paths and whether they count as equal. The order of a and b carries no meaning,
// since check tries both.
struct row {
    const char* rule;
    std::string_view a;
    std::string_view b;
    bool equal;
};

// Uses EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
void check(path_style style, std::initializer_list<row> rows) {
    for (const row& r : rows) {
        EXPECT_EQ(platform::equal_paths(r.a, r.b, style), r.equal)
            << r.rule << ": '" << r.a << "' vs '" << r.b << "'";
        // Equality must be symmetric. A comparison that walked only the names of its first path
        // could take "/a/b" and "/a/b/c" for equal in one order and not in the other.
        EXPECT_EQ(platform::equal_paths(r.b, r.a, style), r.equal) << r.rule << " (swapped)";
    }
}

// Paths are compared name by name without asking the file system. "/a//b/" and "/a/./b" both come
// down to a root with the names a and b. A leading "." of a relative path stays, so "./a" has two
// components and differs from "a". A ".." stays as well: resolving it as text would be wrong where
// the name before it is a symbolic link.
TEST(equal_paths, posix_rules) {
    check(path_style::posix, {
                                 {"identical texts", "/a/b", "/a/b", true},
                                 {"repeated separators are one", "/a//b", "/a/b", true},
                                 {"a trailing separator is dropped", "/a/b/", "/a/b", true},
                                 {"a . between names is dropped", "/a/./b", "/a/b", true},
                                 {"a trailing . is dropped", "/a/b/.", "/a/b", true},
                                 {"the root alone", "/.", "/", true},
                                 {"a leading . of a relative path counts", "./a", "a", false},
                                 {"a leading . followed by more separators", "./a", ".//a", true},
                                 {".. is a name, not resolved", "/a/../b", "/b", false},
                                 {".. against itself", "a/../b", "a/../b/", true},
                                 {"the root matters", "/a", "a", false},
                                 {"letter case matters", "/A", "/a", false},
                                 {"backslash is part of a name", "a\\b", "a/b", false},
                                 {"the empty path has no components", "", ".", false},
                                 {"more names differ", "/a/b", "/a/b/c", false},
                             });
}

// A prefix is told apart first, and it decides how the rest is read. After a drive or a share both
// separators count and a "." between names is dropped. After the extended-length prefix only a
// backslash separates and a "." is a name, so there "a/b" is one name and differs from a followed
// by b. Only the drive letter ignores case; names, servers, shares and devices keep theirs. A lone
// server forms no prefix, which is why it equals the same name under a plain root.
TEST(equal_paths, windows_rules) {
    check(path_style::windows,
          {
              {"both separators separate", R"(C:\a\b)", "C:/a/b", true},
              {"drive letters ignore case", R"(c:\a)", R"(C:\a)", true},
              {"names keep their case", R"(C:\A)", R"(C:\a)", false},
              {"repeated and trailing separators are dropped", R"(C:\a\\b\)", R"(C:\a\b)", true},
              {"a . between names is dropped", R"(C:\a\.\b)", R"(C:\a\b)", true},
              {"a drive-relative path is not rooted", "C:a", R"(C:\a)", false},
              {"a . right after a drive counts", R"(C:.\a)", "C:a", false},
              {"a . right after a drive, either separator", "C:./a", R"(C:.\a)", true},
              {".. is a name", R"(C:\a\..\b)", R"(C:\b)", false},
              {"different drives", R"(C:\a)", R"(D:\a)", false},
              {"a drive is not its extended-length form", R"(\\?\C:\a)", R"(C:\a)", false},
              {"extended-length drives ignore case", R"(\\?\c:\a)", R"(\\?\C:\a)", true},
              {"after an extended-length prefix only backslash separates", R"(\\?\C:\a/b)",
               R"(\\?\C:\a\b)", false},
              {"after an extended-length prefix every . counts", R"(\\?\C:\a\.\b)", R"(\\?\C:\a\b)",
               false},
              {"after an extended-length prefix empty names are dropped", R"(\\?\C:\a\\b)",
               R"(\\?\C:\a\b)", true},
              {"UNC with either separator", R"(\\server\share\x)", "//server/share/x", true},
              {"UNC server names keep their case", R"(\\Server\share)", R"(\\server\share)", false},
              {"UNC share names keep their case", R"(\\server\Share)", R"(\\server\share)", false},
              {"UNC without a separator after the share has no root", R"(\\server\share)",
               R"(\\server\share\)", false},
              {"UNC with a root, either separator", R"(\\server\share\)", "//server/share/", true},
              {"UNC roots alike whatever follows", R"(\\server\share\\)", R"(\\server\share\.)",
               true},
              {"extended-length UNC", R"(\\?\UNC\server\share\x)", R"(\\?\UNC\server\share\\x)",
               true},
              {"extended-length UNC is not UNC", R"(\\?\UNC\server\share\x)", R"(\\server\share\x)",
               false},
              {"device namespace with either separator", R"(\\.\COM1)", "//./COM1", true},
              {"device names keep their case", R"(\\.\pipe\x)", R"(\\.\PIPE\x)", false},
              {"a device without a separator has no root", R"(\\.\dev)", R"(\\.\dev\)", false},
              {"a volume is not the folder at its root", R"(\\.\C:)", R"(\\.\C:\)", false},
              {"a device with a root, either separator", R"(\\.\dev\)", "//./dev/", true},
              {"extended-length names compare as text", R"(\\?\Volume{1}\a)", R"(\\?\Volume{1}\a)",
               true},
              {"extended-length names keep their case", R"(\\?\Volume{a}\x)", R"(\\?\Volume{A}\x)",
               false},
              {"a server without a share is no prefix", R"(\\server)", R"(\server)", true},
              {"rooted without a drive is not a drive path", R"(\a)", R"(C:\a)", false},
          });
}

// One path and whether it is absolute under the style its table is checked with. The same path may
// appear in both tables with opposite answers, as "/home/me" does.
struct absolute_row {
    const char* rule;
    std::string_view path;
    bool absolute;
};

// Runs each row twice, as narrow and as wide text, and expects the same answer from both.
void check_absolute(path_style style, std::initializer_list<absolute_row> rows) {
    for (const absolute_row& r : rows) {
        EXPECT_EQ(platform::is_absolute_path(r.path, style), r.absolute)
            << r.rule << ": '" << r.path << "'";
        // Widens char by char without decoding, which is right only for ASCII. A row with other
        // characters would need its wide text written out separately.
        std::wstring wide(r.path.begin(), r.path.end());
        EXPECT_EQ(platform::is_absolute_path(std::wstring_view(wide), style), r.absolute)
            << r.rule << " (wide)";
    }
}

// Under POSIX rules a leading slash alone decides. Drives, backslashes and extended-length
// prefixes are ordinary characters of a name here, so a Windows path counts as relative.
TEST(is_absolute_path, posix_rules) {
    check_absolute(path_style::posix,
                   {
                       {"a root", "/home/me", true},
                       {"the root alone", "/", true},
                       {"two leading separators", "//server/share", true},
                       {"a root followed by dot names", "/./a/..", true},
                       {"a relative path", "home/me", false},
                       {"a leading dot", "./home", false},
                       {"a leading tilde is a name", "~/.trel", false},
                       {"the empty path", "", false},
                       {"a drive is a name", "C:/Users/me", false},
                       {"backslashes are part of a name", R"(\\server\share\x)", false},
                       {"an extended-length prefix is a name", R"(\\?\C:\x)", false},
                   });
}

// A path is absolute when it depends on neither the current drive nor the current folder.
// "C:Users" hangs on the current folder of drive C and "/home/me" on the current drive, so both
// are refused. A share needs a separator after its name to have a root, whereas the
// extended-length drive form is accepted even without one. A drive is exactly one letter before
// the colon, so "ab:" and "1:" do not count.
TEST(is_absolute_path, windows_rules) {
    check_absolute(path_style::windows,
                   {
                       {"a drive and a backslash", R"(C:\Users\me)", true},
                       {"a drive and a slash", "c:/Users/me", true},
                       {"a drive's root alone", R"(C:\)", true},
                       {"a drive without a separator is drive-relative", "C:Users", false},
                       {"a drive alone is drive-relative", "C:", false},
                       {"a drive-relative dot", R"(C:.\x)", false},
                       {"UNC with a separator after the share", R"(\\server\share\x)", true},
                       {"UNC with slashes", "//server/share/x", true},
                       {"UNC with mixed separators", R"(\\server/share\x)", true},
                       {"a share's root", R"(\\server\share\)", true},
                       {"a share without a separator has no root", R"(\\server\share)", false},
                       {"a server without a share", R"(\\server)", false},
                       {"a server and a separator without a share", R"(\\server\)", false},
                       {"extended-length drive", R"(\\?\C:\x)", true},
                       {"extended-length drive without a root", R"(\\?\C:)", true},
                       {"extended-length UNC", R"(\\?\UNC\server\share\x)", true},
                       {"extended-length name", R"(\\?\Volume{1}\x)", true},
                       {"device namespace", R"(\\.\pipe\x)", true},
                       {"device namespace with slashes", "//./COM1", true},
                       {"rooted without a drive is on the current drive", R"(\Users\me)", false},
                       {"rooted with a slash, without a drive", "/home/me", false},
                       {"a relative path", R"(Users\me)", false},
                       {"a leading dot", R"(.\x)", false},
                       {"the empty path", "", false},
                       {"a colon later is no drive", R"(ab:\x)", false},
                       {"a drive letter must be a letter", R"(1:\x)", false},
                   });
}

TEST(is_absolute_path, reads_a_native_path_in_the_target_style) {
    // The sample must follow the native style, because neither form is absolute under both: "/x"
    // has no drive for Windows, and "C:/x" is a relative name for POSIX.
    const std::filesystem::path drive_root = platform::native_path_style == path_style::windows
                                                 ? std::filesystem::path("C:/x")
                                                 : std::filesystem::path("/x");
    // No style is passed from here on, so these calls rely on the overload for a filesystem path
    // to apply the native one.
    EXPECT_TRUE(platform::is_absolute_path(drive_root));
    // Relative under either style, so unlike the first sample it needs no choice by platform.
    EXPECT_FALSE(platform::is_absolute_path(std::filesystem::path("x/y")));
    EXPECT_FALSE(platform::is_absolute_path(std::filesystem::path()));
}

// One path and whether any of its names, not just the last, ends in a blank or a dot.
struct trailing_row {
    const char* rule;
    std::string_view path;
    bool trimmed;  // a name that the Win32 forms would read without its last unit
};

// Like check_absolute, it asks for each row in narrow and in wide form, so the two cannot drift
// apart unnoticed.
void check_trailing(path_style style, std::initializer_list<trailing_row> rows) {
    for (const trailing_row& r : rows) {
        EXPECT_EQ(platform::has_name_ending_in_blank_or_dot(r.path, style), r.trimmed)
            << r.rule << ": '" << r.path << "'";
        // Again a plain widening of each char, so the rows have to stay ASCII.
        std::wstring wide(r.path.begin(), r.path.end());
        EXPECT_EQ(platform::has_name_ending_in_blank_or_dot(std::wstring_view(wide), style),
                  r.trimmed)
            << r.rule << " (wide)";
    }
}

// Win32 drops blanks and dots from the end of a name, so "store." would open "store". Every name
// is looked at, including one before a final separator or in the middle of the path. The names "."
// and ".." are exempt, as is the dot of the device prefix. The extended-length form keeps such a
// name as written, yet it is still reported, since the plain forms could not reach the same
// folder.
TEST(has_name_ending_in_blank_or_dot, windows_rules) {
    check_trailing(
        path_style::windows,
        {
            {"the last name ends in a blank", R"(C:\x\store )", true},
            {"the last name ends in a dot", R"(C:\x\store.)", true},
            {"before a final separator", R"(C:\x\store \)", true},
            {"a name on the way", R"(C:\x.\store)", true},
            {"after a slash", "C:/x/store ", true},
            {"several blanks and dots", R"(C:\x\store. .)", true},
            {"in extended-length form, which keeps it", R"(\\?\C:\x\store )", true},
            {"below a share", R"(\\server\share\store.)", true},
            {"a control: a plain path", R"(C:\x\store)", false},
            {"a control: blanks and dots inside names", R"(C:\my docs\a.b\store)", false},
            {"a leading blank is kept by Win32", R"(C:\x\ store)", false},
            {"a dot name", R"(C:\x\.\store)", false},
            {"a dot-dot name", R"(C:\x\..\store)", false},
            {"a final separator", R"(C:\x\store\)", false},
            {"the device prefix's dot", R"(\\.\pipe\x)", false},
            {"the empty path", "", false},
        });
}

// POSIX keeps such names as they are, so the answer is false for the same endings that the Windows
// table reports.
TEST(has_name_ending_in_blank_or_dot, posix_keeps_every_name) {
    check_trailing(path_style::posix, {
                                          {"a final blank is a name", "/x/store ", false},
                                          {"a final dot is a name", "/x/store.", false},
                                      });
}

// The first pair joins several rules at once: drive case, mixed separators, a dropped "." and a
// trailing separator. Both sides come down to drive C, a root and the names a and b.
TEST(equal_paths, compares_wide_texts_by_the_same_rules) {
    EXPECT_TRUE(platform::equal_paths(std::wstring_view(LR"(c:\a\.\b\)"),
                                      std::wstring_view(L"C:/a/b"), path_style::windows));
    EXPECT_FALSE(platform::equal_paths(std::wstring_view(L"C:\\\u00e9"),
                                       std::wstring_view(L"C:\\\u00c9"), path_style::windows));
}

}  // namespace
