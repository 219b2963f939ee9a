/*
 * Claims a freshly named directory on construction, writes files below it on request, and deletes
 * the whole tree on destruction.
 */
#include "temp_dir.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_support {

temp_dir::temp_dir() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    // A name another test process already took is simply drawn again.
    do {
        // Creation doubles as the test for a free name: false means it exists, other failures
        // throw and end the loop.
        path_ = base / ("murl-test-" + std::to_string(random()) + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path temp_dir::write(const std::filesystem::path& relative,
                                      std::string_view contents) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closing flushes buffered bytes, so the check below also catches a write that fails only
    // then.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
    return file;
}

}  // namespace test_support
