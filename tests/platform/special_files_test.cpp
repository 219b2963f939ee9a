// POSIX only: platform::readable_file::open opens, and at once refuses, the
// files whose reading would block or never end.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "fixtures/temporary_directory.h"
#include "platform/readable_file.h"
#include "read_whole.h"

namespace {

TEST(readable_file_open_on_posix, refuses_at_once_what_would_block_or_never_end) {
    const handoff_integration::temporary_directory dir =
        handoff_integration::make_temporary_directory();
    // Nothing in this test opens the FIFO for writing, so an ordinary blocking open for reading
    // would not return.
    const auto fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto to_zero = dir.path() / "zero";
    // The link itself is harmless to open; the refusal has to come from the file it leads to.
    std::filesystem::create_symlink("/dev/zero", to_zero);
    const auto to_dir = dir.path() / "to-dir";
    std::filesystem::create_directory_symlink(dir.path(), to_dir);

    struct row {
        const char* rule;
        std::filesystem::path path;
    };
    // Reading /dev/null would end at once with no bytes, just like an empty file, so its row shows
    // that the kind of file decides and not its content.
    const row rows[] = {
        {"a FIFO with no writer: a blocking open waits for ever", fifo},
        {"a link to an endless device", to_zero},
        {"a device of no content", "/dev/null"},
        {"a link to a directory", to_dir},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.rule);
        const auto start = std::chrono::steady_clock::now();
        std::error_code error;
        EXPECT_FALSE(read_whole(r.path, 1 << 20, error).has_value());
        // For /dev/zero this also means that the kind is checked before bytes are counted; a read
        // up to the limit would end in too_large instead.
        EXPECT_EQ(error, platform::file_refusal::not_regular_file) << error.message();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

}  // namespace
