/*
 * Checks which names the store accepts as agent ids and as portable file names, and which pairs of
 * ids differ in letter case alone. The three rules are tested alike: a row type, a fixture that
 * hands a row to one test body, and a table of rows, so a new case needs just a new row. The
 * lambda after each table turns the row's rule into the test's name. A rule may therefore hold
 * only letters, digits and underscores, and must not occur twice in its table.
 */
#include "store/agent_id.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct agent_id_row {
    const char* rule;
    // A std::string rather than a C string, so that a row can hold a NUL. As a C string, "a\0b"
    // would end after the "a" and pass as a valid id.
    std::string id;
    bool valid;
};

// Adds nothing of its own; it fixes the row type that GetParam returns.
class agent_id_rules : public testing::TestWithParam<agent_id_row> {};

TEST_P(agent_id_rules, decides_validity) {
    EXPECT_EQ(store::is_valid_agent_id(GetParam().id), GetParam().valid) << GetParam().id;
}

// Lengths from 1 to 64 pass. Device names are refused in any letter case, judged by the part
// before the first dot: "Con.tar.gz" counts as "Con" and fails, while "x.con" counts as "x" and
// passes. The whole part has to match, so "console" is fine. The port names count with exactly one
// digit after them: "com1" and "COM0" fail, but "com10", "lpt" and "comx" pass.
INSTANTIATE_TEST_SUITE_P(
    store, agent_id_rules,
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

// Every agent id is a portable file name; these rows are where file names
// go further: up to 255 bytes, and not tied to an id's 64.
struct file_name_row {
    const char* rule;
    // Names are built at their exact length in the table, so that 255 and 256 characters stand on
    // either side of the limit.
    std::string name;
    bool portable;
};

class portable_file_name_rules : public testing::TestWithParam<file_name_row> {};

TEST_P(portable_file_name_rules, decide_portability) {
    EXPECT_EQ(store::is_portable_file_name(GetParam().name), GetParam().portable)
        << GetParam().name;
}

// The 65 characters that are refused as an agent id pass here. The other limits are shared with
// ids: no leading dot or dash, no trailing dot, no blank or colon, and no device name even with an
// extension.
INSTANTIATE_TEST_SUITE_P(
    store, portable_file_name_rules,
    testing::Values(file_name_row{"longer_than_an_agent_id", std::string(65, 'a'), true},
                    file_name_row{"longest", std::string(255, 'a'), true},
                    file_name_row{"too_long", std::string(256, 'a'), false},
                    file_name_row{"empty", "", false}, file_name_row{"dotted", "a.b.c", true},
                    file_name_row{"trailing_dot", "a.b.", false},
                    file_name_row{"hidden", ".lock", false},
                    file_name_row{"leading_dash", "-a", false},
                    file_name_row{"blank", "a b", false}, file_name_row{"stream", "a:b", false},
                    file_name_row{"device_with_an_extension", "Nul.txt", false},
                    file_name_row{"device_inside_a_longer_name", "nullable.txt", true}),
    [](const testing::TestParamInfo<file_name_row>& row) { return row.param.rule; });

// Two ids that one Windows folder would serve, and those it would not.
struct twin_row {
    const char* rule;
    std::string a;
    std::string b;
    // False for two equal ids as well: they are one id, not two that clash.
    bool twins;
};

class letter_case_twins : public testing::TestWithParam<twin_row> {};

TEST_P(letter_case_twins, differ_only_in_the_case_of_ascii_letters) {
    EXPECT_EQ(store::are_letter_case_twins(GetParam().a, GetParam().b), GetParam().twins);
    // The order of the two ids must not matter. A comparison that walks just the length of its
    // first argument would find "bob" equal to the start of "bobb" in one order but not in the
    // other.
    EXPECT_EQ(store::are_letter_case_twins(GetParam().b, GetParam().a), GetParam().twins)
        << "swapped";
}

// Folding covers the letters A to Z and nothing else. The bytes 0xA9 and 0x89 in the last row are
// also 0x20 apart, so a comparison that ignored that bit in all bytes would take the two accented
// letters for twins.
INSTANTIATE_TEST_SUITE_P(
    store, letter_case_twins,
    testing::Values(twin_row{"one_capital", "Bob", "bob", true},
                    twin_row{"all_capitals", "BOB", "bob", true},
                    twin_row{"case_swapped_everywhere", "bOb.V2_x", "BoB.v2_X", true},
                    twin_row{"the_same_spelling_is_no_twin", "bob", "bob", false},
                    twin_row{"another_letter", "bob", "bod", false},
                    twin_row{"another_length", "bob", "bobb", false},
                    twin_row{"a_prefix", "bob", "Bo", false},
                    twin_row{"digits_have_no_case", "a1", "a2", false},
                    twin_row{"punctuation_is_not_a_letter", "a_b", "a-b", false},
                    // 0x40 '@' and 0x60 '`' are 0x20 apart as 'A' and 'a' are.
                    twin_row{"only_letters_fold", "a@", "a`", false},
                    twin_row{"non_ascii_letters_do_not_fold", "\xC3\xA9", "\xC3\x89", false}),
    [](const testing::TestParamInfo<twin_row>& row) { return row.param.rule; });

}  // namespace
