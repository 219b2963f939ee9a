// Fixtures for murl's own tests: a throw-away home, and the built murl run in
// it as a child process.
//
//   const murl_tests::sandbox home;
//   const auto out = murl_tests::murl_in(home)
//                        .env("MURL_HANDOFF_CHILD", "1")
//                        .args({"poll", "bob", "listen", "--pulse-interval", "1"})
//                        .run();
//   EXPECT_EQ(out.code, 3) << out.standard_error;
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "temp_dir.h"

namespace murl_tests {

// The murl executable built in this tree.
std::filesystem::path built_murl();

// A fresh directory below the system temporary directory, with the host's
// `.claude/plugins` directory in it; removed with everything below it when
// the sandbox goes. murl's data root is `<sandbox>/.trel`.
class sandbox {
public:
    sandbox();

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path data_root() const { return path() / ".trel"; }
    std::filesystem::path registration(std::string_view id) const {
        return data_root() / "murlery" / std::string(id);
    }

    // Writes `content` to `relative` below the sandbox, creating directories.
    // Throws std::runtime_error when it cannot.
    std::filesystem::path write(const std::filesystem::path& relative,
                                std::string_view content) const;

    // A registration for `id` as a running listener would leave it: inbox,
    // `ready`, and an info.json naming `pid`.
    void seed_listener(std::string_view id, std::uint32_t pid) const;

    // A newer murl: a copy of the built murl in `<sandbox>/install`, and the
    // host's plugin manifest naming that directory. Returns the copy's path.
    std::filesystem::path install_newer_murl() const;

private:
    test_support::temp_dir dir_;
};

// The contents of a file, or an exception.
std::string read_file(const std::filesystem::path& path);

// One run of the built murl with the sandbox as its home: `HOME`,
// `USERPROFILE` and `TREL_HOME` point into it.
class murl_command {
public:
    explicit murl_command(const sandbox& home);

    murl_command& env(std::string name, std::string value);
    murl_command& args(std::initializer_list<std::string_view> arguments);

    // Runs to the end with the output captured; throws std::runtime_error
    // when murl cannot be started.
    platform::captured_output run() const;

    // Runs to the end with standard output going to `file` (such as
    // /dev/full) and standard error captured. Goes through /bin/sh, which
    // opens the file: POSIX only.
    platform::captured_output run_with_standard_output_to(const std::filesystem::path& file) const;

private:
    platform::process_spec spec_;
};

inline murl_command murl_in(const sandbox& home) {
    return murl_command(home);
}

}  // namespace murl_tests
