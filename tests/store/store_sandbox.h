// A throw-away home for a store, and the store in it as murl opens it: the
// data root `<home>/.trel` (fixtures/sandbox_home.h), made when missing.
//
//   const temporary_directory home = make_store_home();
//   const store::inbox box = registration_of(home.path(), "bob").make_inbox();
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "fixtures/sandbox_home.h"
#include "fixtures/temporary_directory.h"
#include "store/data_root.h"

namespace store_sandbox {

// An empty temporary directory: a home without the host's files that the
// CLI's sandbox homes hold, which the store never reads.
inline handoff_integration::temporary_directory make_store_home() {
    return handoff_integration::make_temporary_directory();
}

inline store::data_root root_of(const std::filesystem::path& home) {
    return *store::data_root::open(handoff_integration::data_root(home),
                                   store::data_root::create::yes);
}

// The registration of `id`, made when missing.
inline store::registration registration_of(const std::filesystem::path& home,
                                           const std::string& id) {
    return root_of(home).make_registration(id);
}

// A descriptor for the tests to write: "dup-bypass-test", pid 4242, judged
// by its pid, without a start time.
inline store::listener_info sample_info() {
    return store::listener_info{
        .murl_id = "dup-bypass-test",
        .started = "2026-04-19T00:00:00Z",
        .mode = "listen",
        .pid = 4242,
        .session_id = "test",
        .state = "listener",
        .process_start = std::nullopt,
    };
}

// A message read whole, for a test to compare.
struct message {
    std::string name;
    std::string text;
};

// What the inbox holds, read whole: the messages, and the entries under
// message names that it refused, each in byte order of the names.
struct inbox_contents {
    std::vector<message> messages;
    std::vector<store::refused_entry> undeliverable;
};

inline inbox_contents read_all(const store::inbox& box) {
    inbox_contents found;
    box.for_each_message(
        [&](const std::string& name, const platform::readable_file& file) {
            std::error_code error;
            auto text = file.read_all(store::max_message_bytes, error);
            if (error) {
                throw std::system_error(error, "reading " + name);
            }
            found.messages.push_back(message{name, std::move(*text)});
        },
        [&](const store::refused_entry& entry) { found.undeliverable.push_back(entry); });
    return found;
}

}  // namespace store_sandbox
