#include <iostream>
#include <sstream>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/failure.h"
#include "murl/json_output.h"

namespace murl {
namespace {

// What `list` shows of one registration.
struct registration_row {
    std::optional<store::listener_info> descriptor;
    bool alive = false;
    std::size_t messages = 0;
};

// The row for the registration `listed`; nothing when it went meanwhile.
// Throws store::error when a part of the registration cannot be read.
std::optional<registration_row> read_row(const store::data_root& root,
                                         const store::registration_entry& listed) {
    const auto registration = root.open_registration(listed);
    if (!registration) {
        return std::nullopt;
    }
    registration_row row;
    row.descriptor = registration->descriptor();
    row.alive = row.descriptor && registration->is_alive(*row.descriptor);
    const auto box = registration->open_inbox();
    row.messages = box ? box->message_count() : 0;
    return row;
}

void print_text(const std::string& id, const registration_row& row) {
    std::ostringstream line;
    line << id;
    if (row.descriptor) {
        line << " state=" << printable(row.descriptor->state) << " pid=" << row.descriptor->pid
             << " alive=" << (row.alive ? "yes" : "no");
    } else {
        line << " state=none";
    }
    line << " messages=" << row.messages << '\n';
    std::cout << line.str();
}

void print_json(const std::string& id, const registration_row& row) {
    using json = nlohmann::ordered_json;
    const auto& info = row.descriptor;
    write_json_line(std::cout, {{"type", "registration"},
                                {"id", id},
                                {"state", info ? json(info->state) : json(nullptr)},
                                {"pid", info ? json(info->pid) : json(nullptr)},
                                {"alive", info ? json(row.alive) : json(nullptr)},
                                {"messages", row.messages},
                                {"error", nullptr}});
}

void print_broken(const std::string& id, const std::string& why, bool as_json) {
    if (as_json) {
        write_json_line(std::cout, {{"type", "registration"},
                                    {"id", id},
                                    {"state", "broken"},
                                    {"pid", nullptr},
                                    {"alive", nullptr},
                                    {"messages", nullptr},
                                    {"error", printable(why)}});
    } else {
        std::cout << id << " state=broken: " << printable(why) << '\n';
    }
}

}  // namespace

int run_list(const invocation& context, const list_options& options) {
    const auto root = context.homes.open_store(store::data_root::create::no);
    const auto entries = root ? root->registrations() : std::vector<store::registration_entry>{};
    if (entries.empty()) {
        std::cerr << "No murls.\n";
        return exit_status::ok;
    }
    // A registration that cannot be read (a link in place of a folder, say)
    // gets a line that says so, and the others are still listed.
    int code = exit_status::ok;
    for (const store::registration_entry& entry : entries) {
        try {
            if (const auto row = read_row(*root, entry)) {
                if (options.json) {
                    print_json(entry.id, *row);
                } else {
                    print_text(entry.id, *row);
                }
            }
        } catch (const store::error& error) {
            print_broken(entry.id, failure(error).what(), options.json);
            code = exit_status::failure;
        }
    }
    return code;
}

}  // namespace murl
