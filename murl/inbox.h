// An agent's inbox: the messages waiting for it.
//
//   murl::inbox box(store.registration_dir(id));
//   box.deposit("hello");                       // murl send
//   for (const auto& m : box.read_all()) { print m; }   // murl poll
//   box.acknowledge(name);                      // murl ack
//
// Every regular file in `<registration>/inbox` whose name does not start with
// '.' is a message; its name orders it (murl's own names sort by arrival), its
// bytes are its text. Reading a message never removes it: a message stays
// until it is acknowledged, or until a fresh listener (--setup) moves it into
// `<registration>/archive/`. Failures throw murl::failure naming the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace murl {

struct message {
    std::string name;  // the file name, UTF-8
    std::string text;  // the file's bytes
};

// Whether `name` can name a message: one file name, not empty, at most 255
// bytes, no '/', '\\', ':' or NUL, not starting with '.'. Anything else could
// reach outside the inbox (or, on Windows, into a stream of a file).
bool is_valid_message_name(std::string_view name) noexcept;

class inbox {
public:
    explicit inbox(const std::filesystem::path& registration_dir);

    // The names of the messages, in byte order; empty when the inbox does not
    // exist.
    std::vector<std::string> message_names() const;

    // Every message, in byte order of the names. A message that is
    // acknowledged while it is being read is skipped.
    std::vector<message> read_all() const;

    // Writes a new message with `text`, atomically (hidden temporary file,
    // then rename), creating the inbox if needed. Returns its name: the time
    // in nanoseconds since 1970, zero-padded to 20 digits, '-', this process's
    // id, '-', a counter, ".msg"; so names sort in arrival order.
    std::string deposit(std::string_view text) const;

    // Removes the message `name` (a valid message name); false when there is
    // no such message.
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
