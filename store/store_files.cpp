/*
 * Carries out the store's file steps on open folder handles and turns error codes into thrown
 * store::error values, except in the sweep of leftovers, which swallows them. Folders pass through
 * require_private before a caller receives them. Writing and cleaning up share one naming scheme:
 * write_atomically builds a hidden name from writer_tag and random_hex, is_temporary_name parses
 * that shape, and remove_stale_temporary_files deletes only what the parser accepts. A change to
 * the name's format therefore has to reach both the builder and the parser.
 */
#include "store/store_files.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>

#include "platform/current_process.h"
#include "platform/process_liveness.h"
#include "store/error.h"

namespace store {
namespace {

constexpr std::string_view temporary_suffix = ".tmp";
// The width of a 64-bit value in hex. It must agree with the "%016llx" in random_hex, whose buffer
// it sizes, and with the length that is_temporary_name demands.
constexpr std::size_t random_hex_digits = 16;
constexpr int max_name_attempts = 8;

// "<pid>-<start time or 0>-", naming the writer of a temporary file.
std::string writer_tag() {
    const auto pid = platform::current_process_id();
    // An unknown start time becomes 0 so that the name keeps its shape: pid 4321 then gives
    // "4321-0-", which is_temporary_name still parses.
    return std::to_string(pid) + "-" +
           std::to_string(platform::process_start_time(pid).value_or(0)) + "-";
}

std::string random_hex(const platform::directory& folder) {
    std::uint64_t value = 0;
    try {
        std::random_device source;
        // Two draws fill the high and low 32 bits. The cast comes before the shift, because
        // shifting a 32-bit value by 32 is undefined.
        value = static_cast<std::uint64_t>(source()) << 32 | source();
    } catch (const std::system_error& failed) {
        throw error("choosing a temporary file name in", folder.path(), failed.code());
    }
    char text[random_hex_digits + 1];
    (void)std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The decimal number at the start of `text`, which it then drops; no result
// when there is none or it does not fit a `T`.
template <typename T>
std::optional<T> leading_number(std::string_view& text) {
    T value = 0;
    // A number too large for `T` is reported as an error, not wrapped, and `text` then stays
    // whole. "4321-0-ab" yields 4321 and leaves "-0-ab".
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failed != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

bool is_ownership_refusal(std::error_code failed) {
    return failed == platform::file_refusal::not_owned ||
           failed == platform::file_refusal::writable_by_others ||
           failed == platform::file_refusal::linked;
}

}  // namespace

void require_private(const platform::directory& folder, platform::tighten how) {
    platform::entry_owner seen;
    if (const auto failed = folder.require_private(how, seen)) {
        if (is_ownership_refusal(failed)) {
            throw error("using", folder.path(), failed, seen);
        }
        throw error("making private", folder.path(), failed);
    }
}

error entry_error(std::string action, const platform::directory& folder, std::string_view name,
                  std::error_code failed) {
    if (is_ownership_refusal(failed)) {
        // This second look goes by name, after the failure, so the entry may have gone since; the
        // plain error at the end then serves.
        if (const auto seen = folder.owner_of(name)) {
            return error(std::move(action), folder.path_of(name), failed, *seen);
        }
    }
    // Another user's file that this one may not open is theirs, whatever
    // its mode: said as such, with what to do about it.
    if (failed == std::errc::permission_denied) {
        if (const auto seen = folder.owner_of(name); seen && seen->owner != seen->user) {
            return error(std::move(action), folder.path_of(name),
                         make_error_code(platform::file_refusal::not_owned), *seen);
        }
    }
    return error(std::move(action), folder.path_of(name), failed);
}

std::optional<platform::directory> open_folder(const platform::directory& parent,
                                               std::string_view name) {
    std::error_code failed;
    auto folder = parent.open_folder(name, failed);
    if (failed) {
        throw error("opening", parent.path_of(name), failed);
    }
    // An empty `folder` without an error means that nothing is there, and it is returned as it is.
    if (folder) {
        require_private(*folder, platform::tighten::yes);
    }
    return folder;
}

platform::directory make_folder(const platform::directory& parent, std::string_view name) {
    std::error_code failed;
    auto folder = parent.make_folder(name, failed);
    if (!folder) {
        throw error("creating", parent.path_of(name), failed);
    }
    require_private(*folder, platform::tighten::yes);
    return std::move(*folder);
}

std::optional<std::string> read_small_file(const platform::directory& folder, std::string_view name,
                                           std::size_t max_bytes) {
    std::error_code failed;
    auto file = folder.open_file(name, max_bytes, failed);
    if (file) {
        auto content = file->read_all(max_bytes, failed);
        if (!failed) {
            return content;
        }
    }
    // Reached with an error from either the opening or the reading. Without one, the file was
    // simply absent.
    if (failed) {
        throw error("reading", folder.path_of(name), failed, max_bytes);
    }
    return std::nullopt;
}

void write_atomically(const platform::directory& folder, std::string_view name,
                      std::string_view content, platform::flush flushed) {
    // For "info.json", pid 4321 and start time 77 this is ".info.json.4321-77-".
    const std::string prefix = "." + std::string(name) + "." + writer_tag();
    // A name that is taken (by chance, or by someone who planted it) is given
    // up for another.
    std::string temporary;
    std::error_code failed;
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
        temporary = prefix + random_hex(folder) + std::string(temporary_suffix);
        failed = folder.create_new_file(temporary, content, flushed);
        // Only a taken name earns another try; other errors end the loop at once. If the last
        // attempt also finds its name taken, `failed` still holds file_exists and is thrown below.
        if (failed != std::errc::file_exists) {
            break;
        }
    }
    if (failed) {
        throw error("writing", folder.path_of(temporary), failed);
    }
    failed = folder.rename(temporary, name, flushed);
    // The removal's own result is dropped, so the caller learns why the rename failed.
    if (failed) {
        (void)folder.remove_file(temporary);
        throw error("writing", folder.path_of(name), failed);
    }
}

bool is_temporary_name(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(temporary_suffix)) {
        return false;
    }
    // For the bare name ".tmp" the length wraps round to npos, so `body` becomes "tmp"; it has no
    // dot and is refused below.
    std::string_view body = name.substr(1, name.size() - 1 - temporary_suffix.size());
    // The last dot is the one that counts, since the file's own name may hold dots, as "info.json"
    // does. A dot at 0 would mean an empty file name.
    const std::size_t dot = body.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    // "<pid>" (earlier murls) or "<pid>-<start>-<random>".
    std::string_view writer = body.substr(dot + 1);
    if (!leading_number<platform::process_id>(writer)) {
        return false;
    }
    if (writer.empty()) {
        return true;
    }
    if (!writer.starts_with('-')) {
        return false;
    }
    writer.remove_prefix(1);
    // The order matters: leading_number first consumes the start time, so that "77-" and 16 digits
    // shrink to the 17 characters the size check expects. Capital hex digits are refused, as
    // random_hex writes small ones.
    return leading_number<std::uint64_t>(writer) && writer.size() == 1 + random_hex_digits &&
           writer.front() == '-' &&
           writer.find_first_not_of("0123456789abcdef", 1) == std::string_view::npos;
}

void remove_stale_temporary_files(const platform::directory& folder,
                                  std::chrono::system_clock::time_point now) noexcept {
    try {
        // One name at a time: an inbox of any size is swept in a fixed amount
        // of memory.
        std::error_code failed;
        folder.for_each_entry(
            [&](std::string_view name, platform::entry_kind) {
                std::error_code unknown;
                if (!is_temporary_name(name) ||
                    folder.kind_of(name, unknown) != platform::entry_kind::regular) {
                    return;
                }
                const auto changed = folder.modification_time(name, unknown);
                // A file whose time cannot be read is kept, and so is one aged exactly
                // stale_temporary_age.
                if (changed && now - *changed > stale_temporary_age) {
                    (void)folder.remove_file(name);
                }
            },
            failed);
    } catch (...) {
        // Clean-up is a courtesy; what stays is tried again next time.
    }
}

}  // namespace store
