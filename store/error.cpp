/*
 * Turns a failure of the store into an exception whose what() text is put together in the
 * constructor from the action, the entry and the reason. The store's own refusals become error
 * codes in a category of their own, so they travel in the same std::error_code as the system's
 * errors. The constructors and reason() get the reason from one function and the same parts, which
 * keeps the two wordings in step.
 */
#include "store/error.h"

#include <cstdio>
#include <utility>

#include "platform/error_text.h"
#include "platform/file_refusal.h"
#include "platform/utf8_path.h"

namespace store {
namespace {

class refusal_category_impl final : public std::error_category {
public:
    const char* name() const noexcept override { return "store refusal"; }
    // The value arrives as a plain int, so one that matches no refusal ends at "refused". Without
    // a default label, a compiler can warn when a new refusal has no case here.
    std::string message(int value) const override {
        switch (static_cast<refusal>(value)) {
            case refusal::letter_case_twin:
                return "another agent's id differs from it only in letter case";
            case refusal::lock_held_by_another_program:
                return "held open by another program, not a listener; end that program";
            case refusal::data_root_not_absolute:
                return "not an absolute path, which would name another store in every working "
                       "directory; set an absolute one";
            case refusal::name_ending_in_blank_or_dot:
                return "has a name that ends in a blank or a dot, which Windows drops from it, so "
                       "that the path names two folders; set it without";
            case refusal::data_root_with_dot_component:
                return "holds a '.' or '..' component, which would make or use folders on the "
                       "way; set the path without them";
            case refusal::no_folder_above_data_root:
                return "does not exist; murl creates its data root, never a directory above it";
        }
        return "refused";
    }
};

std::string describe(const std::string& action, const std::filesystem::path& entry,
                     const std::string& reason) {
    return action + " " + platform::utf8_from_path(entry) + ": " + reason;
}

std::string reason_for(std::error_code code, std::optional<std::uint64_t> limit,
                       const std::string& in_the_way,
                       const std::optional<platform::entry_owner>& owner = std::nullopt) {
    std::string reason =
        limit ? platform::read_refusal_reason(code, *limit) : platform::error_text(code);
    if (!in_the_way.empty()) {
        reason += ": '" + in_the_way + "'";
    }
    if (owner) {
        // Room for four octal digits and the null: the mask leaves at most 07777 and drops the
        // file type bits, so 0100755 is shown as 0755.
        char mode[8];
        (void)std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(owner->mode & 07777));
        reason += " (owner uid " + std::to_string(owner->owner) + ", mode " + mode;
        // The number of names is given only for this refusal, which the owner and mode alone would
        // not explain.
        if (code == platform::file_refusal::linked) {
            reason += ", " + std::to_string(owner->links) + " names";
        }
        reason += "; this user is uid " + std::to_string(owner->user) + ")";
    }
    return reason;
}

}  // namespace

const std::error_category& refusal_category() noexcept {
    // One object for the whole program: error categories compare by address, so codes made with a
    // second instance would not equal these.
    static const refusal_category_impl category;
    return category;
}

// Found through the refusal's namespace when one is converted to std::error_code, so a refusal can
// be passed straight to the constructors of error.
std::error_code make_error_code(refusal value) noexcept {
    return {static_cast<int>(value), refusal_category()};
}

// The base class is initialized before the members, so describe reads the action and the entry
// before they are moved from.
error::error(std::string action, std::filesystem::path entry, std::error_code code,
             std::optional<std::uint64_t> limit)
    : std::runtime_error(describe(action, entry, reason_for(code, limit, {}))),
      action_(std::move(action)),
      entry_(std::move(entry)),
      code_(code),
      limit_(limit) {}

error::error(std::string action, std::filesystem::path entry, std::error_code code,
             std::string in_the_way)
    : std::runtime_error(describe(action, entry, reason_for(code, std::nullopt, in_the_way))),
      action_(std::move(action)),
      entry_(std::move(entry)),
      code_(code),
      in_the_way_(std::move(in_the_way)) {}

error::error(std::string action, std::filesystem::path entry, std::error_code code,
             platform::entry_owner owner)
    : std::runtime_error(describe(action, entry, reason_for(code, std::nullopt, {}, owner))),
      action_(std::move(action)),
      entry_(std::move(entry)),
      code_(code),
      owner_(owner) {}

std::string error::reason() const {
    return reason_for(code_, limit_, in_the_way_, owner_);
}

}  // namespace store
