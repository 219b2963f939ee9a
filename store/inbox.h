// An agent's inbox: the messages waiting for it.
//
//   const store::inbox box = registration.make_inbox();            // store/registration.h
//   const std::string name = box.deposit("hello");                 // murl send
//   box.for_each_message(print_it, name_it_as_not_delivered);      // murl poll
//   box.acknowledge(name);                                         // murl ack
//
// A message is a regular file in `<registration>/inbox` with a message name
// (is_valid_message_name); its name orders it (murl's own names sort by
// arrival), its bytes are its text. Anything else there is no message and is
// left alone: hidden files (temporary files of writers), other names, and
// under a message name a directory, a link, a FIFO or any other kind of file
// (those are named as undeliverable when the inbox is read). Every entry is
// reached from the inbox's folder handle and judged on its own open handle:
// no link is followed, and nothing swapped in between a look and a read is
// ever taken for a message. Reading a message never removes it: a message
// stays until it is acknowledged, or until a fresh listener (--setup) moves it
// into `<registration>/archive/`. Failures throw store::error.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"
#include "platform/folder_watch.h"
#include "store/error.h"

namespace store {

// The largest message: send refuses a larger one, and poll names a larger
// file in an inbox as not delivered instead of reading it.
inline constexpr std::size_t max_message_bytes = 64 * 1024 * 1024;

// Whether a message of `bytes` bytes is within max_message_bytes: the one
// judgement of a message's size, which inbox::deposit enforces and which a
// caller asks to refuse a message before it opens the store.
constexpr bool fits_in_a_message(std::size_t bytes) noexcept {
    return bytes <= max_message_bytes;
}

// The most messages one pass over an inbox opens (inbox::for_each_message)
// or one step of archiving moves: their names are all that a pass holds, so
// an inbox of any size is read in a fixed amount of memory. The oldest come
// first; the rest wait for the next pass.
inline constexpr std::size_t max_messages_per_pass = 1000;

// What a pass over an inbox did: how many messages it handed on, and how many
// entries under message names it left for a later pass, beyond
// max_messages_per_pass.
struct message_pass {
    std::size_t delivered = 0;
    std::size_t left = 0;
};

// An entry under a message name that cannot be delivered or moved: not a
// regular file, or a file that cannot be read.
struct refused_entry {
    std::string name;  // the file name
    std::error_code why;
    // For a refused size, the limit (max_message_bytes).
    std::optional<std::uint64_t> limit;
};

// What archiving found: the folder the messages went to (none when there was
// no message), and the messages that could not be moved and stay.
struct archive_result {
    std::optional<std::filesystem::path> folder;
    std::vector<refused_entry> left;
};

// Whether `name` is a name that murl could have given a message: a portable
// file name (store::is_portable_file_name: ASCII letters, digits, '.', '_' and
// '-', starting with a letter or digit, no Windows device name) ending in
// ".msg", at most 255 bytes. murl's own names ("<20 digits>-<pid>-<n>.msg")
// are such names, and so is "foo.msg". A name outside these never reaches
// outside the inbox, into a stream of a file or a device, and never holds a
// line break or a blank that could forge a line of poll's output.
bool is_valid_message_name(std::string_view name) noexcept;

// When the message `name` was sent, read from a name that murl gave it
// ("<20 digits>-<pid>-<n>.msg", the digits its time in nanoseconds since
// 1970, UTC). No result for any other name (a message named by hand or by
// another program carries no time that can be trusted), nor for 20 digits
// past what the clock holds (after the year 2262).
std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> sent_time_of(
    std::string_view name) noexcept;

class inbox {
public:
    explicit inbox(platform::directory folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& path() const noexcept { return folder_.path(); }

    // Which folder this inbox holds (platform::directory::identity).
    std::optional<platform::file_identity> identity() const { return folder_.identity(); }

    // The names of the messages (regular files under message names), in byte
    // order: every one of them at once, for a caller that knows the inbox to
    // be small. murl itself uses the bounded calls below.
    std::vector<std::string> message_names() const;

    // How many messages there are (regular files under message names), read
    // one name at a time: a fixed amount of memory however many there are.
    std::size_t message_count() const;

    // Opens the oldest messages (the first max_messages_per_pass entries
    // under message names, in byte order of the names, murl's own names
    // sorting by arrival), and hands each to `deliver` with its name, opened
    // for reading (its size as it was when opened); hands every entry under a
    // message name among them that is not a regular file, is larger than
    // max_message_bytes or cannot be opened to `refuse`. One such entry never
    // keeps the others back, and one message is open at a time, so nothing
    // but `deliver` holds a message's bytes; the names the pass holds are
    // bounded by max_messages_per_pass. A message acknowledged meanwhile is
    // skipped. Messages that another process holds without sharing them
    // (Windows) are waited for once in the whole pass, for
    // platform::held_entry_wait, not once each. Returns how many messages it
    // handed to `deliver`, and how many entries under message names it left
    // for the next pass.
    message_pass for_each_message(
        const std::function<void(const std::string& name, const platform::readable_file& file)>&
            deliver,
        const std::function<void(const refused_entry& entry)>& refuse) const;

    // Writes a new message with `text`, atomically (hidden temporary file,
    // then rename); the message and its name are on storage when it returns.
    // Returns its name: the time in nanoseconds since 1970, zero-padded to 20
    // digits, '-', this process's id, '-', a counter, ".msg"; so names sort
    // in arrival order. A text that does not fit_in_a_message is refused
    // (platform::file_refusal::too_large, with the limit), and nothing is
    // written.
    std::string deposit(std::string_view text) const;

    // Removes the message `name` (a valid message name); false when there is
    // no such message. Only a regular file is removed: a directory or a link
    // under that name is no message and stays.
    bool acknowledge(std::string_view name) const;

    // Moves every message into a new folder `<UTC time>-<pid>` of `archive`,
    // keeping the names, max_messages_per_pass at a time, oldest first; a
    // message that cannot be moved stays, and is named in the result.
    archive_result archive_all(const platform::directory& archive) const;

    // A watch on the inbox for arriving messages (platform::folder_watch), or
    // none when the system cannot watch it.
    std::optional<platform::folder_watch> watch() const noexcept;

    // Removes the temporary files that killed writers left in the inbox
    // (remove_stale_temporary_files).
    void remove_stale_temporary_files() const noexcept;

private:
    platform::directory folder_;
};

}  // namespace store
