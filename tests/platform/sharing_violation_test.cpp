// Windows only: platform::readable_file::open waits out another process's hold on a
// file that it opened without sharing it, for a bounded time, and retries
// nothing else. The hold is taken here the way such a holder takes it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "fixtures/temporary_directory.h"
#include "platform/readable_file.h"
#include "read_whole.h"
#include "unit_fixtures.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// An open handle to `path` that shares nothing with anyone, closed on release.
class unshared_hold {
public:
    // The share mode of 0 makes other opens fail with a sharing violation while the handle is
    // open. The file has to exist already; if the open fails, held() is false, which the tests
    // check before they go on.
    explicit unshared_hold(const std::filesystem::path& path)
        : handle_(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    // A copy would close the same handle a second time.
    unshared_hold(const unshared_hold&) = delete;
    unshared_hold& operator=(const unshared_hold&) = delete;
    ~unshared_hold() { release(); }

    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    // May be called more than once: the handle is reset after closing, so the destructor does
    // nothing after an early release. It takes no lock, so a thread that calls it has to be joined
    // before the object is used again.
    void release() {
        if (held()) {
            ::CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

private:
    HANDLE handle_;
};

struct timed_read {
    std::optional<std::string> text;
    std::error_code error;
    milliseconds took;
};

// Times the open and the read together on the steady clock, which changes to the system time do
// not move. The result is cut to whole milliseconds.
timed_read read_timed(const std::filesystem::path& path) {
    timed_read result;
    const auto start = steady_clock::now();
    result.text = read_whole(path, std::size_t{1} << 20, result.error);
    result.took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
    return result;
}

TEST(readable_file_open_on_windows, waits_for_a_holder_that_lets_go_within_the_moment) {
    const handoff_integration::temporary_directory dir =
        handoff_integration::make_temporary_directory();
    const auto path = handoff_integration::make_file(dir.path() / "message", "hello");
    unshared_hold hold(path);
    ASSERT_TRUE(hold.held());
    // Lets go after 150 ms, while the read is already trying.
    std::thread holder([&] {
        std::this_thread::sleep_for(milliseconds(150));
        hold.release();
    });
    const timed_read read = read_timed(path);
    // Has to come before hold goes out of scope, since the thread uses it by reference.
    holder.join();
    EXPECT_FALSE(read.error) << read.error.message();
    EXPECT_EQ(read.text, "hello");
    // The bound is below the 150 ms of the hold because the thread may begin its sleep before the
    // read's clock starts.
    EXPECT_GE(read.took, milliseconds(100)) << "the read did not wait for the holder";
}

TEST(readable_file_open_on_windows,
     reports_a_hold_that_outlasts_the_moment_as_the_sharing_violation) {
    const handoff_integration::temporary_directory dir =
        handoff_integration::make_temporary_directory();
    const auto path = handoff_integration::make_file(dir.path() / "message", "hello");
    // Lives to the end of the test, so every attempt of the read meets the hold.
    const unshared_hold hold(path);
    ASSERT_TRUE(hold.held());
    const timed_read read = read_timed(path);
    EXPECT_FALSE(read.text.has_value());
    EXPECT_EQ(read.error, std::error_code(ERROR_SHARING_VIOLATION, std::system_category()))
        << read.error.message();
    EXPECT_GE(read.took, milliseconds(400)) << "gave up before half a second";
    EXPECT_LT(read.took, milliseconds(5000)) << "the wait is bounded";
}

TEST(readable_file_open_on_windows, tries_no_other_refusal_again) {
    const handoff_integration::temporary_directory dir =
        handoff_integration::make_temporary_directory();
    // Opening a directory as a file is refused (access denied) at once.
    const timed_read read = read_timed(dir.path());
    EXPECT_TRUE(read.error);
    EXPECT_NE(read.error, std::error_code(ERROR_SHARING_VIOLATION, std::system_category()));
    // Well under the 400 ms that the test above requires of a hold that is waited out, so a
    // retried refusal would show here.
    EXPECT_LT(read.took, milliseconds(250)) << "a refusal other than sharing was waited on";
}

}  // namespace
