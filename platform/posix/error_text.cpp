/*
 * Gives an error code's text as its own category words it.
 */
#include "platform/error_text.h"

namespace platform {

std::string error_text(const std::error_code& error) {
    return error.message();
}

}  // namespace platform
