/*
 * Reads, replaces, lists and removes files, turning error codes into failures that name the action
 * and the path. Replacing a file writes a temporary one beside it and renames that over the
 * target, so that the target is not seen half written. The temporary name carries its writer's pid
 * and start time; the clean-up parses them back out and removes the file once that writer no
 * longer runs. The code that builds the name and the code that parses it therefore have to agree
 * on its form.
 */
#include "murl/file_io.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

#include "murl/failure.h"
#include "platform/current_process.h"
#include "platform/file_read.h"
#include "platform/process_liveness.h"
#include "platform/utf8_path.h"

namespace murl {
namespace {

constexpr std::string_view temporary_suffix = ".tmp";
constexpr std::size_t random_hex_digits = 16;
constexpr int max_name_attempts = 8;

std::string describe(const std::filesystem::path& path) {
    return platform::utf8_from_path(path);
}

// "<pid>-<start time or 0>-", naming the writer of a temporary file.
std::string writer_tag() {
    const auto pid = platform::current_process_id();
    // An unknown start time is written as 0, which is_stale_temporary_name turns back into "no
    // start time".
    return std::to_string(pid) + "-" +
           std::to_string(platform::process_start_time(pid).value_or(0)) + "-";
}

std::string random_hex() {
    std::uint64_t value = 0;
    try {
        std::random_device source;
        // Two 32-bit draws fill the 64 bits. The cast comes before the shift, since shifting a
        // 32-bit value by 32 is undefined.
        value = static_cast<std::uint64_t>(source()) << 32 | source();
    } catch (const std::exception& error) {
        throw failure("choosing a temporary file name", error.what());
    }
    // Sixteen digits and the closing NUL. The zero padding keeps the length fixed (0x1f gives
    // "000000000000001f"), and is_stale_temporary_name rejects any other length.
    char text[random_hex_digits + 1];
    (void)std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The decimal number at the start of `text`, which it then drops; no result
// when there is none or it does not fit a `T`.
template <typename T>
std::optional<T> leading_number(std::string_view& text) {
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for `T` is an error here as well, and `text` then stays as it was.
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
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

std::string read_refusal_reason(const std::error_code& error, std::size_t max_bytes) {
    // This refusal's message is continued with the limit: with 1048576 it ends in "of 1048576
    // bytes".
    if (error == platform::file_refusal::too_large) {
        return error.message() + " of " + std::to_string(max_bytes) + " bytes";
    }
    return error.message();
}

std::optional<std::string> read_store_file_if_present(const std::filesystem::path& path,
                                                      std::size_t max_bytes) {
    std::error_code error;
    auto content = platform::read_regular_file(path, max_bytes, error);
    if (error) {
        throw failure("reading " + describe(path), read_refusal_reason(error, max_bytes));
    }
    return content;
}

void write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           platform::flush flushed) {
    const std::string prefix = "." + platform::utf8_from_path(path.filename()) + "." + writer_tag();
    // A name that is taken (by chance, or by someone who planted it) is given
    // up for another.
    std::filesystem::path temporary;
    std::error_code error;
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
        // The same folder as the target, so that the rename does not have to cross file systems.
        temporary = path.parent_path() / platform::path_from_utf8(prefix + random_hex() + ".tmp");
        error = platform::create_new_file(temporary, content, flushed);
        // Success leaves the loop too, as does an error that another name would not cure. When all
        // attempts meet taken names, `error` is still file_exists and is thrown below.
        if (error != std::errc::file_exists) {
            break;
        }
    }
    if (error) {
        throw failure("writing " + describe(temporary), error);
    }
    error = platform::rename_over(temporary, path, flushed);
    if (error) {
        // A separate code, so that the outcome of the removal does not replace the rename's error
        // in the failure.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw failure("writing " + describe(path), error);
    }
}

bool is_stale_temporary_name(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(temporary_suffix)) {
        return false;
    }
    // For ".a.json.41-7-0123456789abcdef.tmp" the body is "a.json.41-7-0123456789abcdef". For the
    // bare name ".tmp" the count wraps round to a huge value, which substr cuts to what is there;
    // "tmp" has no dot and is turned down below.
    std::string_view body = name.substr(1, name.size() - 1 - temporary_suffix.size());
    // The last dot, since the target's own name may contain dots; the writer part has none. In the
    // example it leaves "41-7-0123456789abcdef".
    const std::size_t dot = body.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    // "<pid>" (earlier murls) or "<pid>-<start>-<random>".
    std::string_view writer = body.substr(dot + 1);
    const auto pid = leading_number<platform::process_id>(writer);
    if (!pid) {
        return false;
    }
    std::optional<std::uint64_t> start;
    if (!writer.empty()) {
        if (!writer.starts_with('-')) {
            return false;
        }
        writer.remove_prefix(1);
        start = leading_number<std::uint64_t>(writer);
        // After pid 41 and start 7, "-0123456789abcdef" must remain: a dash and exactly 16
        // lower-case hex digits. A name that differs is not taken for a temporary file, and so is
        // not removed.
        if (!start || writer.size() != 1 + random_hex_digits || writer.front() != '-' ||
            writer.find_first_not_of("0123456789abcdef", 1) != std::string_view::npos) {
            return false;
        }
        if (*start == 0) {
            start.reset();
        }
    }
    // Without a start time, from the short form or a 0, the pid alone decides.
    return !platform::is_process_running(*pid, start);
}

void remove_stale_temporary_files(const std::filesystem::path& dir) noexcept {
    try {
        std::error_code error;
        // Advanced with increment and an error code, since a range-for would throw on a read
        // error; here the first one just ends the clean-up.
        for (std::filesystem::directory_iterator entries(dir, error), end; !error && entries != end;
             entries.increment(error)) {
            std::error_code unreadable;
            // symlink_status does not follow links, so a link with a matching name is left alone.
            if (entries->symlink_status(unreadable).type() == std::filesystem::file_type::regular &&
                is_stale_temporary_name(platform::utf8_from_path(entries->path().filename()))) {
                std::filesystem::remove(entries->path(), unreadable);
            }
        }
    } catch (...) {
        // Clean-up is a courtesy; what stays is tried again next time.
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
    // A folder that does not exist counts as one without entries; other errors are thrown.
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
    // Directory order is unspecified; sorting by bytes gives callers the same order each time.
    std::sort(names.begin(), names.end());
    return names;
}

void remove_file(const std::filesystem::path& path) {
    std::error_code error;
    // Removing a file that is already gone sets no error, so it counts as success.
    std::filesystem::remove(path, error);
    if (error) {
        throw failure("removing " + describe(path), error);
    }
}

}  // namespace murl
