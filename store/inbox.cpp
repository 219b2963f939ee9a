#include "store/inbox.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/current_process.h"
#include "store/agent_id.h"
#include "store/store_files.h"
#include "store/utc_time.h"

namespace store {
namespace {

constexpr std::string_view message_suffix = ".msg";

// The oldest names under message names in `folder` that sort after `after`:
// at most `most` of them, in byte order, and how many more there are. Only
// the kept names are held, in a heap whose top is the newest kept, so the
// listing is read once in a fixed amount of memory.
struct oldest_names {
    std::vector<std::string> names;
    std::size_t more = 0;
};

oldest_names oldest_message_names(const platform::directory& folder, std::string_view after,
                                  std::size_t most) {
    oldest_names found;
    found.names.reserve(most);
    std::error_code failed;
    folder.for_each_entry(
        [&](std::string_view name, platform::entry_kind) {
            if (name <= after || !is_valid_message_name(name)) {
                return;
            }
            if (found.names.size() < most) {
                found.names.emplace_back(name);
                std::push_heap(found.names.begin(), found.names.end());
                return;
            }
            ++found.more;
            if (name < found.names.front()) {
                std::pop_heap(found.names.begin(), found.names.end());
                found.names.back() = name;
                std::push_heap(found.names.begin(), found.names.end());
            }
        },
        failed);
    if (failed) {
        throw error("reading", folder.path(), failed);
    }
    std::sort_heap(found.names.begin(), found.names.end());
    return found;
}

}  // namespace

bool is_valid_message_name(std::string_view name) noexcept {
    // ".msg" alone is no message name: it has the suffix but starts with a '.'.
    return name.ends_with(message_suffix) && is_portable_file_name(name);
}

std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> sent_time_of(
    std::string_view name) noexcept {
    constexpr std::size_t time_digits = 20;
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    // The digits up to `end` from `at` on: at least one, all of them digits.
    const auto digits_to = [&](std::size_t at, std::size_t end) {
        // The bounds are tested before any iterator is made, so a '-' that was not found (npos)
        // and an empty field both give false.
        return end != std::string_view::npos && end > at &&
               std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at),
                           name.begin() + static_cast<std::ptrdiff_t>(end), is_digit);
    };
    // The length test guards name[time_digits], which needs at least 21 characters.
    if (!name.ends_with(message_suffix) || name.size() <= time_digits ||
        !digits_to(0, time_digits) || name[time_digits] != '-') {
        return std::nullopt;
    }
    // In "00000000000000000005-12-3.msg" the process id is at 21 to 23, the counter at 24 to 25,
    // and the suffix starts at 25.
    const std::size_t pid_end = name.find('-', time_digits + 1);
    const std::size_t counter_end = name.size() - message_suffix.size();
    if (!digits_to(time_digits + 1, pid_end) || !digits_to(pid_end + 1, counter_end)) {
        return std::nullopt;
    }
    std::int64_t nanoseconds = 0;
    // The characters are known to be digits, so only overflow can fail here: 20 digits reach past
    // 9223372036854775807.
    const auto [end, failed] = std::from_chars(name.data(), name.data() + time_digits, nanoseconds);
    if (failed != std::errc() || end != name.data() + time_digits) {
        return std::nullopt;  // past what 64 bits of nanoseconds hold
    }
    return std::chrono::sys_time<std::chrono::nanoseconds>(std::chrono::nanoseconds(nanoseconds));
}

std::vector<std::string> inbox::message_names() const {
    std::error_code failed;
    auto names = folder_.entry_names(failed);
    if (failed) {
        throw error("reading", folder_.path(), failed);
    }
    // The name is tested first, so the system is asked only about entries that could be messages.
    // An error of that look is not reported; the entry stays in the list only if its kind came
    // back as regular.
    std::erase_if(names, [&](const std::string& name) {
        std::error_code unknown;
        return !is_valid_message_name(name) ||
               folder_.kind_of(name, unknown) != platform::entry_kind::regular;
    });
    return names;
}

std::size_t inbox::message_count() const {
    std::size_t count = 0;
    std::error_code failed;
    folder_.for_each_entry(
        [&](std::string_view name, platform::entry_kind kind) {
            if (!is_valid_message_name(name)) {
                return;
            }
            // The listing's kind where it tells one; a look where it does not.
            std::error_code unknown;
            if (kind == platform::entry_kind::missing) {
                kind = folder_.kind_of(name, unknown);
            }
            count += kind == platform::entry_kind::regular ? 1 : 0;
        },
        failed);
    if (failed) {
        throw error("reading", folder_.path(), failed);
    }
    return count;
}

message_pass inbox::for_each_message(
    const std::function<void(const std::string& name, const platform::readable_file& file)>&
        deliver,
    const std::function<void(const refused_entry& entry)>& refuse) const {
    const auto oldest = oldest_message_names(folder_, {}, max_messages_per_pass);
    // One wait for files held without sharing (Windows) serves the whole
    // pass: twelve held messages cost what one does.
    const auto wait_until = std::chrono::steady_clock::now() + platform::held_entry_wait;
    message_pass pass{.delivered = 0, .left = oldest.more};
    std::error_code failed;
    for (const std::string& name : oldest.names) {
        // Judged on the open handle: a link or a FIFO swapped in after the
        // listing is refused by the open itself, which neither follows nor
        // waits.
        const auto file = folder_.open_file(name, max_message_bytes, failed, wait_until);
        if (failed) {
            refuse(refused_entry{name, failed, max_message_bytes});
        } else if (file) {
            deliver(name, *file);
            ++pass.delivered;
        }
        // Neither: acknowledged meanwhile.
    }
    return pass;
}

std::string inbox::deposit(std::string_view text) const {
    if (!fits_in_a_message(text.size())) {
        throw error("sending a message to", folder_.path(),
                    make_error_code(platform::file_refusal::too_large), max_message_bytes);
    }
    // The counter keeps names apart when one process deposits twice within
    // the clock's resolution.
    static std::atomic<unsigned> counter = 0;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    char name[80];
    (void)std::snprintf(name, sizeof name, "%020lld-%lu-%u.msg",
                        static_cast<long long>(nanoseconds),
                        static_cast<unsigned long>(platform::current_process_id()), counter++);
    write_atomically(folder_, name, text, platform::flush::yes);
    return name;
}

bool inbox::acknowledge(std::string_view name) const {
    std::error_code failed;
    const auto kind = folder_.kind_of(name, failed);
    if (failed) {
        throw error("removing", folder_.path_of(name), failed);
    }
    // A missing entry ends here too, as its kind is not regular.
    if (kind != platform::entry_kind::regular) {
        return false;
    }
    failed = folder_.remove_file(name);
    // The file was there a moment ago, so someone else removed it in between; this call did not
    // acknowledge it.
    if (failed == std::errc::no_such_file_or_directory) {
        return false;
    }
    if (failed) {
        throw error("removing", folder_.path_of(name), failed);
    }
    return true;
}

archive_result inbox::archive_all(const platform::directory& archive) const {
    archive_result result;
    std::optional<platform::directory> target;
    // A step at a time, each after the last name of the one before: what
    // cannot be moved stays behind and is not looked at twice.
    std::string after;
    for (;;) {
        const auto oldest = oldest_message_names(folder_, after, max_messages_per_pass);
        for (const std::string& name : oldest.names) {
            std::error_code unknown;
            if (folder_.kind_of(name, unknown) != platform::entry_kind::regular) {
                continue;
            }
            if (!target) {
                const std::string folder_name =
                    compact_utc_now() + "-" + std::to_string(platform::current_process_id());
                target = make_folder(archive, folder_name);
                result.folder = target->path();
            }
            const std::error_code failed = folder_.move_to(name, *target, name);
            if (failed && failed != std::errc::no_such_file_or_directory) {
                result.left.push_back(refused_entry{name, failed, std::nullopt});
            }
        }
        if (oldest.more == 0 || oldest.names.empty()) {
            return result;
        }
        after = oldest.names.back();
    }
}

std::optional<platform::folder_watch> inbox::watch() const noexcept {
    return platform::folder_watch::start(folder_);
}

void inbox::remove_stale_temporary_files() const noexcept {
    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no argument, and hides the free function.
    store::remove_stale_temporary_files(folder_);
}

}  // namespace store
