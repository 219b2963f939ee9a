// The one error of the message store: what it was doing, to which entry, and
// why: the system's error code, or a refusal of the store's own
// (store::refusal). The store writes no text for users; the program that
// uses it turns an error into words.
//
//   try { box.deposit(text); }
//   catch (const store::error& e) { show(e.action(), e.entry(), e.reason()); }
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>

#include "platform/directory.h"

namespace store {

// What the store refuses on its own account, where the system would have
// gone ahead. Compares equal to the error_code of the error that reports it;
// its message is the reason, a short phrase.
enum class refusal {
    // A new agent's folder whose id differs from an existing entry of the
    // murlery only in ASCII letter case (store::data_root::make_registration).
    letter_case_twin = 1,
    // A registration's listener.lock that another program holds open without
    // sharing it (Windows): no listener, which would hold its lock, and no
    // lock a listener can take.
    lock_held_by_another_program,
    // A data root whose path would name another folder elsewhere
    // (store::data_root::open): not absolute, so another store in every
    // working directory;
    data_root_not_absolute,
    // with a name that ends in a blank or a dot (Windows), which the Win32
    // forms of a path drop and the extended-length form keeps, so two folders;
    name_ending_in_blank_or_dot,
    // with a "." or ".." component, so folders on the way made or used.
    data_root_with_dot_component,
    // The folder above a data root that is not there: murl makes its data
    // root, never a folder above it.
    no_folder_above_data_root,
};
const std::error_category& refusal_category() noexcept;
std::error_code make_error_code(refusal value) noexcept;

class error : public std::runtime_error {
public:
    // `action` is a verb in -ing form ("reading", "creating", "locking");
    // `entry` the file or folder it was done to; `limit`, for a refused
    // size (platform::file_refusal::too_large), the limit in bytes.
    error(std::string action, std::filesystem::path entry, std::error_code code,
          std::optional<std::uint64_t> limit = std::nullopt);

    // An error caused by another entry of the same folder, whose name
    // `in_the_way` (an agent id: nothing that needs escaping) the reason
    // ends with.
    error(std::string action, std::filesystem::path entry, std::error_code code,
          std::string in_the_way);

    // An entry refused for who owns it or may change it
    // (platform::file_refusal::not_owned, writable_by_others, linked), with
    // the owner and mode that the refusing look found.
    error(std::string action, std::filesystem::path entry, std::error_code code,
          platform::entry_owner owner);

    const std::string& action() const noexcept { return action_; }
    const std::filesystem::path& entry() const noexcept { return entry_; }
    std::error_code code() const noexcept { return code_; }
    // The name of the entry in the way; empty when there is none.
    const std::string& in_the_way() const noexcept { return in_the_way_; }
    // The owner and mode of an entry refused for them; none otherwise.
    const std::optional<platform::entry_owner>& owner() const noexcept { return owner_; }

    // Why, in the system's words, with the limit named for a refused size
    // ("larger than the limit of 65536 bytes") and the entry in the way
    // named at the end ("another agent's id differs from it only in letter
    // case: 'bob'"), and the owner and mode of an entry refused for them
    // ("owned by another user (owner uid 1001, mode 0755; this user is uid
    // 1000)").
    std::string reason() const;

private:
    std::string action_;
    std::filesystem::path entry_;
    std::error_code code_;
    std::optional<std::uint64_t> limit_;
    std::string in_the_way_;
    std::optional<platform::entry_owner> owner_;
};

}  // namespace store

template <>
struct std::is_error_code_enum<store::refusal> : std::true_type {};
