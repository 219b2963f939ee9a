// platform::readable_file::open against the real file
// system: what comes back for a file, for nothing, for what is no file, and
// for a file past the limit.
#include "platform/readable_file.h"
#include "read_whole.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "fixtures/temporary_directory.h"
#include "unit_fixtures.h"

namespace {

// Writes `content` to a file in `dir`, then reads that file whole within
// `limit`.
std::optional<std::string> written_then_read(const std::filesystem::path& dir,
                                             const std::string& content, std::size_t limit,
                                             std::error_code& error) {
    // The name is the same on each call, so rows that share a directory rely on make_file
    // replacing the earlier content.
    return read_whole(handoff_integration::make_file(dir / "file", content), limit, error);
}

TEST(readable_file_open, returns_every_byte_of_a_file) {
    struct row {
        const char* rule;
        std::string content;
    };
    // Bigger than one read, and not a multiple of it.
    std::string large(200 * 1024 + 7, '\0');
    // The pattern repeats every 251 bytes, a prime, so it never lines up with blocks of a power of
    // two. Dropping 4096 bytes, say, shifts what follows by 4096 mod 251 = 80 places, and the
    // comparison sees it.
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>(i * 31 % 251);
    }
    // The second row gives its length, 10, because the string would otherwise end at the NUL after
    // seven bytes. It holds what a text-mode read on Windows would alter: CR LF, and 0x1A, which
    // counts there as the end of the file.
    const row rows[] = {
        {"an empty file is empty, not absent", ""},
        {"bytes pass unchanged: no line-end or end-of-file translation",
         std::string("a\r\nb\nc\x1a\0d\xff", 10)},
        {"a file longer than one read comes back whole", large},
    };
    const handoff_integration::temporary_directory dir =
        handoff_integration::make_temporary_directory();
    for (const row& r : rows) {
        SCOPED_TRACE(r.rule);
        std::error_code error;
        const auto text = written_then_read(dir.path(), r.content, std::size_t{1} << 20, error);
        EXPECT_FALSE(error) << error.message();
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->size(), r.content.size());
        // Compared inside EXPECT_TRUE, so a mismatch does not print 200 KiB of bytes.
        EXPECT_TRUE(*text == r.content);
    }
}

TEST(readable_file_open, reports_nothing_there_as_no_result_without_an_error) {
    const handoff_integration::temporary_directory dir =
        handoff_integration::make_temporary_directory();
    handoff_integration::make_file(dir.path() / "file", "x");
    // The system may report these cases differently: the file is missing, its directory is
    // missing, or its parent is a file and no directory. All three have to count as nothing there.
    for (const char* missing : {"missing", "missing-dir/file", "file/below-a-file"}) {
        SCOPED_TRACE(missing);
        std::error_code error;
        EXPECT_FALSE(read_whole(dir.path() / missing, std::size_t{1} << 20, error).has_value());
        EXPECT_FALSE(error) << error.message();
    }
}

TEST(readable_file_open, reports_a_directory_as_an_error) {
    const handoff_integration::temporary_directory dir =
        handoff_integration::make_temporary_directory();
    std::error_code error;
    EXPECT_FALSE(read_whole(dir.path(), std::size_t{1} << 20, error).has_value());
    // Asks only that some error is set; the test of refusals below pins which one.
    EXPECT_TRUE(error);
}

TEST(readable_file_open, reads_a_file_up_to_the_limit_and_refuses_one_past_it) {
    struct row {
        const char* rule;
        std::string content;
        std::size_t limit;
        bool read;
    };
    // The limit is inclusive. The long content has 200 * 1024 + 7 = 204807 bytes: a limit of
    // 204807 reads it whole, and 204806 refuses it.
    const row rows[] = {
        {"an empty file under a zero limit", "", 0, true},
        {"a file of exactly the limit", "12345", 5, true},
        {"a file one byte past the limit", "123456", 5, false},
        {"a file longer than one read, within the limit", std::string(200 * 1024 + 7, 'x'),
         200 * 1024 + 7, true},
        {"a file longer than one read, one byte past the limit", std::string(200 * 1024 + 7, 'x'),
         200 * 1024 + 6, false},
    };
    const handoff_integration::temporary_directory dir =
        handoff_integration::make_temporary_directory();
    for (const row& r : rows) {
        SCOPED_TRACE(r.rule);
        std::error_code error;
        const auto text = written_then_read(dir.path(), r.content, r.limit, error);
        if (r.read) {
            EXPECT_FALSE(error) << error.message();
            ASSERT_TRUE(text.has_value());
            EXPECT_TRUE(*text == r.content);
        } else {
            // A refused file gives no result at all, not its first bytes up to the limit.
            EXPECT_FALSE(text.has_value());
            EXPECT_EQ(error, platform::file_refusal::too_large) << error.message();
        }
    }
}

TEST(readable_file_open, refuses_a_directory_and_reports_nothing_there_without_an_error) {
    const handoff_integration::temporary_directory dir =
        handoff_integration::make_temporary_directory();
    std::error_code error;
    EXPECT_FALSE(read_whole(dir.path(), 1024, error).has_value());
    EXPECT_EQ(error, platform::file_refusal::not_regular_file) << error.message();
    EXPECT_EQ(error.message(), "not a regular file");

    // The error still holds not_regular_file from the directory above, so the next check also
    // shows that the call clears an old error when nothing is there.
    EXPECT_FALSE(read_whole(dir.path() / "missing", 1024, error).has_value());
    EXPECT_FALSE(error) << error.message();
}

}  // namespace
