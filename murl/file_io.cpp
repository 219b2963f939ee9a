#include "murl/file_io.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

#include "murl/failure.h"
#include "platform/current_process.h"
#include "platform/file_read.h"
#include "platform/stream_error.h"
#include "platform/utf8_path.h"

namespace murl {
namespace {

std::string describe(const std::filesystem::path& path) {
    return platform::utf8_from_path(path);
}

}  // namespace

std::optional<std::string> read_file_if_present(const std::filesystem::path& path) {
    std::error_code error;
    auto content = platform::read_file(path, error);
    if (error) {
        throw failure("reading " + describe(path), error);
    }
    return content;
}

std::string read_file(const std::filesystem::path& path) {
    auto content = read_file_if_present(path);
    if (!content) {
        throw failure("reading " + describe(path),
                      std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return std::move(*content);
}

void write_file_atomically(const std::filesystem::path& path, std::string_view content) {
    // Hidden, and unique to this process, so that concurrent writers and
    // readers of the directory's visible files never meet it.
    const auto temporary =
        path.parent_path() /
        platform::path_from_utf8("." + platform::utf8_from_path(path.filename()) + "." +
                                 std::to_string(platform::current_process_id()) + ".tmp");
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) {
            const auto error = platform::last_stream_error();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw failure("writing " + describe(temporary), error);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw failure("writing " + describe(path), error);
    }
}

void ensure_directories(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        throw failure("creating " + describe(dir), error);
    }
}

std::vector<std::string> entry_names(
    const std::filesystem::path& dir,
    const std::function<bool(const std::filesystem::directory_entry& entry,
                             const std::string& name)>& keep) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(dir, error);
    if (error == std::errc::no_such_file_or_directory) {
        return names;
    }
    if (error) {
        throw failure("reading " + describe(dir), error);
    }
    for (const auto& entry : entries) {
        std::string name = platform::utf8_from_path(entry.path().filename());
        if (keep(entry, name)) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void remove_file(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) {
        throw failure("removing " + describe(path), error);
    }
}

}  // namespace murl
