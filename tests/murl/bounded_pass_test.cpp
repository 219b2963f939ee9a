// A pulse holds a bounded number of names however many entries an inbox
// has: it delivers the oldest store::max_messages_per_pass messages, in the
// order of their names, and says how many it left for the next pulse (in the
// JSON pulse outcome as "left", on standard error in text). Entries that are
// no messages take no place.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/files.h"
#include "fixtures/sandbox_home.h"
#include "json_lines.h"
#include "store/inbox.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
using json_lines_reading::json_lines;
namespace fs = std::filesystem;

// The name of message `n`: names sort as the numbers do.
std::string message_name(std::size_t n) {
    char name[32];
    (void)std::snprintf(name, sizeof name, "m%06zu.msg", n);
    return name;
}

struct pass_row {
    const char* rule;
    std::size_t messages;
    std::size_t other_entries;  // hidden files and other names beside them
    bool json;
};

void PrintTo(const pass_row& row, std::ostream* out) {
    *out << row.rule;
}

class pulse_over_a_large_inbox : public testing::TestWithParam<pass_row> {};

TEST_P(pulse_over_a_large_inbox, delivers_the_oldest_within_the_bound_and_says_what_is_left) {
    const pass_row& row = GetParam();
    const sandbox_home home = make_home();
    const fs::path inbox = data_root(home.path()) / "murlery" / "bob" / "inbox";
    make_directories(inbox);
    // Made newest first, so that no listing order hands out the oldest first
    // by chance.
    for (std::size_t n = row.messages; n-- > 0;) {
        write_file(inbox / message_name(n), "x");
    }
    for (std::size_t n = 0; n < row.other_entries; ++n) {
        write_file(inbox / ("." + message_name(n)), "hidden");
        write_file(inbox / ("a" + std::to_string(n) + ".txt"), "no message");
    }
    cli_command command(home.path());
    command.args({"poll", "bob", "listen", "--pulse-interval", "1"});
    if (row.json) {
        command.arg("--json");
    }
    const auto out = command.capture();
    ASSERT_EQ(out.code, 0) << out.standard_error;

    const std::size_t delivered = std::min(row.messages, store::max_messages_per_pass);
    const std::size_t left = row.messages - delivered;
    std::vector<std::string> names;
    if (row.json) {
        const auto lines = json_lines(out.standard_output);
        ASSERT_EQ(lines.size(), delivered + 1);
        for (std::size_t i = 0; i < delivered; ++i) {
            names.push_back(lines[i].value("name", ""));
        }
        EXPECT_EQ(lines.back().value("messages", std::size_t{0}), delivered);
        EXPECT_EQ(lines.back().value("left", std::size_t{0}), left) << lines.back().dump();
    } else {
        for (std::size_t at = out.standard_output.find("MESSAGE:"); at != std::string::npos;
             at = out.standard_output.find("MESSAGE:", at + 1)) {
            names.push_back(out.standard_output.substr(at + 8, message_name(0).size()));
        }
        const std::string said = "poll bob: " + std::to_string(left) + " more waiting";
        EXPECT_EQ(out.standard_error.find(said) != std::string::npos, left > 0)
            << out.standard_error;
    }
    ASSERT_EQ(names.size(), delivered);
    for (std::size_t n = 0; n < delivered; ++n) {
        ASSERT_EQ(names[n], message_name(n)) << "the oldest first, in order";
    }
}

INSTANTIATE_TEST_SUITE_P(
    murl, pulse_over_a_large_inbox,
    testing::Values(
        pass_row{"more_than_a_pass", store::max_messages_per_pass + 3, 0, true},
        pass_row{"more_than_a_pass_in_text", store::max_messages_per_pass + 3, 0, false},
        pass_row{"exactly_a_pass", store::max_messages_per_pass, 0, true},
        pass_row{"other_entries_take_no_place", store::max_messages_per_pass, 40, true}),
    [](const testing::TestParamInfo<pass_row>& row) { return std::string(row.param.rule); });

}  // namespace
