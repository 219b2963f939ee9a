/*
 * Keeps messages as files in a registration's `inbox` folder, where the file name is both a
 * message's identity and its place in the order. deposit adds a file, read_all returns contents
 * without removing them, and acknowledge deletes one by name, so a message stays until it is
 * acknowledged or archive_all moves it away. Other processes may change the folder between any two
 * steps, so a file that has vanished counts as handled, not as a failure.
 */
#include "murl/inbox.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "murl/agent_id.h"
#include "murl/failure.h"
#include "murl/file_io.h"
#include "murl/utc_time.h"
#include "platform/current_process.h"
#include "platform/file_read.h"
#include "platform/utf8_path.h"

namespace murl {
namespace {

constexpr std::string_view message_suffix = ".msg";

}  // namespace

// The suffix also keeps out the temporary files of write_file_atomically, which end in ".tmp", so
// a half-written message is never listed.
bool is_valid_message_name(std::string_view name) noexcept {
    return name.ends_with(message_suffix) && is_portable_file_name(name);
}

inbox::inbox(const std::filesystem::path& registration_dir)
    : registration_dir_(registration_dir), dir_(registration_dir / "inbox") {}

std::vector<std::string> inbox::message_names() const {
    // symlink_status does not follow links, so a link to a regular file is left out. An entry that
    // cannot be looked at has another type and is left out too.
    return entry_names(dir_, [](const auto& entry, const std::string& name) {
        std::error_code unreadable;
        return is_valid_message_name(name) &&
               entry.symlink_status(unreadable).type() == std::filesystem::file_type::regular;
    });
}

inbox_contents inbox::read_all() const {
    inbox_contents found;
    // Chosen by name alone, unlike in message_names, so that a folder called "x.msg" is reported
    // as undeliverable instead of being passed over.
    const auto names = entry_names(
        dir_, [](const auto&, const std::string& name) { return is_valid_message_name(name); });
    for (const std::string& name : names) {
        const auto path = dir_ / platform::path_from_utf8(name);
        std::error_code error;
        const auto status = std::filesystem::symlink_status(path, error);
        // Tested before `error`, which may be set for a missing file as well; the other way round,
        // a message just acknowledged would be reported as undeliverable.
        if (status.type() == std::filesystem::file_type::not_found) {
            continue;  // acknowledged meanwhile
        }
        if (!error && status.type() != std::filesystem::file_type::regular) {
            found.undeliverable.push_back(undeliverable_entry{name, "not a regular file"});
            continue;
        }
        // A FIFO or a device put here between the look and the read is
        // refused by the read itself, which never waits.
        auto text =
            error ? std::nullopt : platform::read_regular_file(path, max_message_bytes, error);
        // The error may come from the look or from the read. Neither error nor text means the file
        // vanished between the two, and it is skipped.
        if (error) {
            found.undeliverable.push_back(
                undeliverable_entry{name, read_refusal_reason(error, max_message_bytes)});
        } else if (text) {
            found.messages.push_back(message{name, std::move(*text)});
        }
    }
    return found;
}

std::string inbox::deposit(std::string_view text) const {
    // The same limit read_all reads with, so a message accepted here is not refused there for its
    // size. Exactly max_message_bytes passes.
    if (text.size() > max_message_bytes) {
        throw failure("sending a message of " + std::to_string(text.size()) + " bytes",
                      "larger than the limit of " + std::to_string(max_message_bytes) + " bytes");
    }
    ensure_directories(dir_);
    // The counter keeps names apart when one process deposits twice within
    // the clock's resolution.
    static std::atomic<unsigned> counter = 0;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // Leading zeros make byte order, in which entry_names lists, agree with time order: unpadded,
    // "12" would sort before "5". The pid separates processes that deposit at the same instant.
    char name[80];
    (void)std::snprintf(name, sizeof name, "%020lld-%lu-%u.msg",
                        static_cast<long long>(nanoseconds),
                        static_cast<unsigned long>(platform::current_process_id()), counter++);
    write_file_atomically(dir_ / name, text, platform::flush::yes);
    return name;
}

bool inbox::acknowledge(std::string_view name) const {
    const auto path = dir_ / platform::path_from_utf8(name);
    std::error_code error;
    // Acknowledging the same name twice is no failure: the second call finds no regular file and
    // returns false.
    if (std::filesystem::symlink_status(path, error).type() !=
        std::filesystem::file_type::regular) {
        return false;
    }
    const bool removed = std::filesystem::remove(path, error);
    if (error) {
        throw failure("removing " + platform::utf8_from_path(path), error);
    }
    return removed;
}

std::optional<std::filesystem::path> inbox::archive_all() const {
    // Asked before any folder is made, so an empty inbox leaves no empty archive behind.
    const auto names = message_names();
    if (names.empty()) {
        return std::nullopt;
    }
    const auto folder = registration_dir_ / "archive" /
                        platform::path_from_utf8(compact_utc_now() + "-" +
                                                 std::to_string(platform::current_process_id()));
    ensure_directories(folder);
    for (const std::string& name : names) {
        const auto from = dir_ / platform::path_from_utf8(name);
        std::error_code error;
        std::filesystem::rename(from, folder / platform::path_from_utf8(name), error);
        // A message acknowledged since the listing is simply gone. Any other error ends the loop,
        // with the earlier messages already in the archive and the rest still in the inbox.
        if (error && error != std::errc::no_such_file_or_directory) {
            throw failure("archiving " + platform::utf8_from_path(from), error);
        }
    }
    return folder;
}

}  // namespace murl
