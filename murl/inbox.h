// An agent's inbox: the messages waiting for it.
//
//   murl::inbox box(store.registration_dir(id));
//   box.deposit("hello");                       // murl send
//   for (const auto& m : box.read_all().messages) { print m; }   // murl poll
//   box.acknowledge(name);                      // murl ack
//
// A message is a regular file in `<registration>/inbox` with a message name
// (is_valid_message_name); its name orders it (murl's own names sort by
// arrival), its bytes are its text. Anything else there is no message and is
// left alone: hidden files (temporary files of writers), other names, and
// under a message name a directory, a symbolic link, a FIFO or any other
// kind of file (those are named as undeliverable when the inbox is read).
// Reading a message never removes it: a message stays until it is
// acknowledged, or until a fresh listener (--setup) moves it into
// `<registration>/archive/`. Failures throw murl::failure naming the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace murl {

// The largest message: send refuses a larger one, and poll names a larger
// file in an inbox as not delivered instead of reading it.
inline constexpr std::size_t max_message_bytes = 64 * 1024 * 1024;

struct message {
    std::string name;  // the file name, UTF-8
    std::string text;  // the file's bytes
};

// An entry under a message name that cannot be delivered: not a regular file,
// or a file that cannot be read.
struct undeliverable_entry {
    std::string name;  // the file name, UTF-8
    std::string why;   // the reason, as the system or murl gives it
};

// What reading the inbox found: the messages, and the entries under message
// names that could not be delivered, each list in byte order of the names.
struct inbox_contents {
    std::vector<message> messages;
    std::vector<undeliverable_entry> undeliverable;
};

// Whether `name` is a name that murl could have given a message: a portable
// file name (murl::is_portable_file_name: ASCII letters, digits, '.', '_' and
// '-', starting with a letter or digit, no Windows device name) ending in
// ".msg", at most 255 bytes. murl's own names ("<20 digits>-<pid>-<n>.msg")
// are such names, and so is "foo.msg". A name outside these never reaches
// outside the inbox, into a stream of a file or a device, and never holds a
// line break or a blank that could forge a line of poll's output.
bool is_valid_message_name(std::string_view name) noexcept;

class inbox {
public:
    explicit inbox(const std::filesystem::path& registration_dir);

    // The names of the messages, in byte order; empty when the inbox does not
    // exist.
    std::vector<std::string> message_names() const;

    // Every message, in byte order of the names, and every entry under a
    // message name that is not a regular file, is larger than
    // max_message_bytes or cannot be read: one such
    // entry never keeps the others from being read. A message that is
    // acknowledged while it is being read is skipped.
    inbox_contents read_all() const;

    // Writes a new message with `text` (at most max_message_bytes),
    // atomically (hidden temporary file, then rename), creating the inbox if
    // needed; the message and its name are on storage when it returns
    // (platform::flush::yes). Returns its name: the time in nanoseconds since
    // 1970, zero-padded to 20 digits, '-', this process's id, '-', a counter,
    // ".msg"; so names sort in arrival order.
    std::string deposit(std::string_view text) const;

    // Removes the message `name` (a valid message name); false when there is
    // no such message. Only a regular file is removed: a directory or a link
    // under that name is no message and stays.
    bool acknowledge(std::string_view name) const;

    // Moves every message into a new folder `archive/<UTC time>-<pid>` of the
    // registration, keeping the names. Returns that folder, or nothing when
    // there was no message to move.
    std::optional<std::filesystem::path> archive_all() const;

private:
    std::filesystem::path registration_dir_;
    std::filesystem::path dir_;
};

}  // namespace murl
