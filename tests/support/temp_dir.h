// A throw-away directory for unit tests: a fresh directory below the system
// temporary directory, removed with everything in it when the handle goes.
//
//   const test_support::temp_dir dir;
//   const auto file = dir.write("sub/file.txt", "contents");
#pragma once

#include <filesystem>
#include <string_view>

namespace test_support {

class temp_dir {
public:
    // Creates the directory; throws std::filesystem::filesystem_error when it
    // cannot.
    temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    // Removes the directory and everything below it; errors are ignored.
    ~temp_dir();

    const std::filesystem::path& path() const { return path_; }

    // Writes `contents` to `relative` below the directory, creating the
    // directories on the way, and returns the file's path. Throws
    // std::runtime_error when the file cannot be written.
    std::filesystem::path write(const std::filesystem::path& relative,
                                std::string_view contents = {}) const;

private:
    std::filesystem::path path_;
};

}  // namespace test_support
