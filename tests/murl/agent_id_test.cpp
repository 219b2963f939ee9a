#include "murl/agent_id.h"

#include <gtest/gtest.h>

#include <string>

#include "murl/exit_status.h"
#include "murl/failure.h"

namespace {

struct agent_id_row {
    const char* rule;
    std::string id;
    bool valid;
};

class agent_id_rules : public testing::TestWithParam<agent_id_row> {};

TEST_P(agent_id_rules, decides_validity) {
    EXPECT_EQ(murl::is_valid_agent_id(GetParam().id), GetParam().valid) << GetParam().id;
}

INSTANTIATE_TEST_SUITE_P(
    murl, agent_id_rules,
    testing::Values(agent_id_row{"lower_case_and_hyphens", "dup-bypass-test", true},
                    agent_id_row{"letters_digits_dot_underscore", "Agent_7.b", true},
                    agent_id_row{"single_digit", "7", true},
                    agent_id_row{"sixty_four_characters", std::string(64, 'a'), true},
                    agent_id_row{"empty", "", false},
                    agent_id_row{"sixty_five_characters", std::string(65, 'a'), false},
                    agent_id_row{"leading_hyphen_looks_like_an_option", "-x", false},
                    agent_id_row{"leading_dot_is_hidden", ".x", false},
                    agent_id_row{"dot_dot", "..", false}, agent_id_row{"slash", "a/b", false},
                    agent_id_row{"backslash", "a\\b", false}, agent_id_row{"blank", "a b", false},
                    agent_id_row{"colon", "c:x", false},
                    agent_id_row{"non_ascii_letter", "\xC3\xA9t\xC3\xA9", false},
                    agent_id_row{"nul_byte", std::string("a\0b", 3), false}),
    [](const testing::TestParamInfo<agent_id_row>& row) { return row.param.rule; });

TEST(agent_id, invalid_id_is_a_usage_error_naming_it) {
    try {
        murl::require_valid_agent_id("a/b");
        FAIL() << "no error";
    } catch (const murl::failure& error) {
        EXPECT_EQ(error.code(), murl::exit_status::usage);
        EXPECT_NE(std::string(error.what()).find("'a/b'"), std::string::npos) << error.what();
    }
}

}  // namespace
