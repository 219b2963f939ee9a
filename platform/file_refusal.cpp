/*
 * Turns refusals into std::error_code values and those codes into words. make_error_code pairs an
 * enumerator's number with the one shared category object, whose message() maps the number back to
 * a phrase. read_refusal_reason adds the byte limit, which an error_code has no room to carry.
 */
#include "platform/file_refusal.h"

#include "platform/error_text.h"

namespace platform {
namespace {

class refusal_category final : public std::error_category {
public:
    const char* name() const noexcept override { return "file refusal"; }
    std::string message(int value) const override {
        switch (static_cast<file_refusal>(value)) {
            case file_refusal::not_regular_file:
                return "not a regular file";
            case file_refusal::too_large:
                // read_refusal_reason appends " of N bytes" to this phrase, so it has to end where
                // that can follow.
                return "larger than the limit";
            case file_refusal::link:
                return "a symbolic link, not followed";
            case file_refusal::not_owned:
                return "owned by another user";
            case file_refusal::writable_by_others:
                return "writable by other users";
            case file_refusal::linked:
                return "a hard link (more than one name), not used";
            case file_refusal::held_without_sharing:
                return "held open by another program, which shares it with no one";
        }
        // Reached for a number that is no enumerator, such as 0, since an error_code can hold any
        // int.
        return "refused";
    }
};

}  // namespace

const std::error_category& file_refusal_category() noexcept {
    // Categories compare by address, so every code must refer to this single object for equality
    // to hold.
    static const refusal_category category;
    return category;
}

std::error_code make_error_code(file_refusal refusal) noexcept {
    return {static_cast<int>(refusal), file_refusal_category()};
}

std::string read_refusal_reason(const std::error_code& error, std::uint64_t max_bytes) {
    // Category and number must both match: a system error numbered 2 is not too_large, though that
    // is 2 as well.
    if (error == file_refusal::too_large) {
        return error_text(error) + " of " + std::to_string(max_bytes) + " bytes";
    }
    return error_text(error);
}

}  // namespace platform
