/*
 * Checks that require_valid_agent_id throws a failure with the usage exit status and the quoted id
 * in its text for a/b, and lets bob through without throwing.
 */
#include "murl/usage.h"

#include <gtest/gtest.h>

#include <string>

#include "murl/exit_status.h"
#include "murl/failure.h"

namespace {

TEST(agent_id, invalid_id_is_a_usage_error_naming_it) {
    try {
        murl::require_valid_agent_id("a/b");
        FAIL() << "no error";
    } catch (const murl::failure& error) {
        EXPECT_EQ(error.code(), murl::exit_status::usage);
        EXPECT_NE(std::string(error.what()).find("'a/b'"), std::string::npos) << error.what();
    }
}

TEST(agent_id, valid_id_passes) {
    EXPECT_NO_THROW(murl::require_valid_agent_id("bob"));
}

}  // namespace
