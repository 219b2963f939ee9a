// The one error of the message store: what it was doing, to which entry, and
// the system's error code. The store writes no text for users; the program
// that uses it turns an error into words.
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

namespace store {

class error : public std::runtime_error {
public:
    // `action` is a verb in -ing form ("reading", "creating", "locking");
    // `entry` the file or folder it was done to; `limit`, for a refused
    // size (platform::file_refusal::too_large), the limit in bytes.
    error(std::string action, std::filesystem::path entry, std::error_code code,
          std::optional<std::uint64_t> limit = std::nullopt);

    const std::string& action() const noexcept { return action_; }
    const std::filesystem::path& entry() const noexcept { return entry_; }
    std::error_code code() const noexcept { return code_; }

    // Why, in the system's words, with the limit named for a refused size:
    // "larger than the limit of 65536 bytes".
    std::string reason() const;

private:
    std::string action_;
    std::filesystem::path entry_;
    std::error_code code_;
    std::optional<std::uint64_t> limit_;
};

}  // namespace store
