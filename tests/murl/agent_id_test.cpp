/*
 * Pins down which agent ids murl accepts and how it refuses the others. A table of ids with the
 * expected verdict runs through is_valid_agent_id, one test per row; a separate test checks the
 * failure that require_valid_agent_id throws for a bad id.
 */
#include "murl/agent_id.h"

#include <gtest/gtest.h>

#include <string>

#include "murl/exit_status.h"
#include "murl/failure.h"

namespace {

struct agent_id_row {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // ASCII letters, digits and underscores.
    const char* rule;
    // A std::string rather than a C string, so that an id can hold a nul byte.
    std::string id;
    bool valid;
};

class agent_id_rules : public testing::TestWithParam<agent_id_row> {};

TEST_P(agent_id_rules, decides_validity) {
    EXPECT_EQ(murl::is_valid_agent_id(GetParam().id), GetParam().valid) << GetParam().id;
}

// Rows come in pairs around a limit: 64 characters pass and 65 fail. A device name counts in
// either case and up to the first dot, so "Con.tar.gz" is refused for its "Con" while "x.con"
// passes. COM and LPT are refused with one digit after them, as in "COM0" and "LPT9"; "com10",
// "lpt" and "comx" pass. The nul_byte row gives its length, 3, because without it the string would
// end at the nul and test plain "a".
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
                    agent_id_row{"nul_byte", std::string("a\0b", 3), false},
                    agent_id_row{"trailing_dot_is_dropped_by_windows", "bob.", false},
                    agent_id_row{"inner_dots", "bob.v2.x", true},
                    agent_id_row{"device_name", "CON", false},
                    agent_id_row{"device_name_in_lower_case", "nul", false},
                    agent_id_row{"device_name_in_mixed_case", "pRn", false},
                    agent_id_row{"device_name_aux", "AUX", false},
                    agent_id_row{"device_name_with_an_extension", "aux.txt", false},
                    agent_id_row{"device_name_with_two_extensions", "Con.tar.gz", false},
                    agent_id_row{"numbered_serial_port", "com1", false},
                    agent_id_row{"serial_port_zero", "COM0", false},
                    agent_id_row{"last_numbered_printer_port", "LPT9", false},
                    agent_id_row{"numbered_port_with_an_extension", "lpt3.log", false},
                    agent_id_row{"device_name_inside_a_longer_name", "console", true},
                    agent_id_row{"device_name_after_a_dash", "my-nul", true},
                    agent_id_row{"device_name_after_a_dot", "x.con", true},
                    agent_id_row{"port_number_of_two_digits", "com10", true},
                    agent_id_row{"port_without_number", "lpt", true},
                    agent_id_row{"port_with_letter", "comx", true}),
    [](const testing::TestParamInfo<agent_id_row>& row) { return row.param.rule; });

// The id goes in with a slash, which the table above refuses. The message must hold the id inside
// single quotes, so a text that merely mentions a/b fails.
TEST(agent_id, invalid_id_is_a_usage_error_naming_it) {
    try {
        murl::require_valid_agent_id("a/b");
        // Reached only when nothing was thrown; without it, a function that accepted the id would
        // pass the test.
        FAIL() << "no error";
    } catch (const murl::failure& error) {
        // The handler takes murl::failure alone, so an exception of an unrelated type fails the
        // test instead of being checked here.
        EXPECT_EQ(error.code(), murl::exit_status::usage);
        EXPECT_NE(std::string(error.what()).find("'a/b'"), std::string::npos) << error.what();
    }
}

}  // namespace
