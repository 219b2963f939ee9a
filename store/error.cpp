#include "store/error.h"

#include <utility>

#include "platform/file_read.h"
#include "platform/utf8_path.h"

namespace store {
namespace {

std::string describe(const std::string& action, const std::filesystem::path& entry,
                     const std::string& reason) {
    return action + " " + platform::utf8_from_path(entry) + ": " + reason;
}

std::string reason_for(std::error_code code, std::optional<std::uint64_t> limit) {
    return limit ? platform::read_refusal_reason(code, *limit) : code.message();
}

}  // namespace

error::error(std::string action, std::filesystem::path entry, std::error_code code,
             std::optional<std::uint64_t> limit)
    : std::runtime_error(describe(action, entry, reason_for(code, limit))),
      action_(std::move(action)),
      entry_(std::move(entry)),
      code_(code),
      limit_(limit) {}

std::string error::reason() const {
    return reason_for(code_, limit_);
}

}  // namespace store
