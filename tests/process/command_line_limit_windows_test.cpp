// Windows only: the longest command line a child is started with. The line
// CreateProcessW is given may hold 32,767 UTF-16 units with its final NUL; a
// longer one is refused with ERROR_FILENAME_EXCED_RANGE, as Windows refuses
// it, where wine would start the child with the line cut short.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/process.h"
#include "run_captured.h"

namespace {

constexpr std::size_t limit = 32767;

std::string hex(const std::string& bytes) {
    std::string text;
    for (const unsigned char byte : bytes) {
        text += "0123456789abcdef"[byte >> 4];
        text += "0123456789abcdef"[byte & 0xf];
    }
    return text;
}

TEST(command_line_limit, a_child_gets_a_line_up_to_the_limit_whole_and_no_longer_one) {
    const std::filesystem::path child(PROCESS_TEST_CHILD);
    // "<child>" args <argument>, and the NUL.
    const std::size_t fixed = 1 + child.native().size() + 1 + std::wstring(L" args ").size() + 1;
    struct row {
        const char* name;
        bool quoted;        // the argument is made of quotes, each written escaped
        std::size_t extra;  // characters past the most that fit
    };
    const row rows[] = {
        {"at the limit", false, 0},
        {"one unit past it", false, 1},
        {"the most quotes that fit, with their escapes", true, 0},
        {"one quote more", true, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // n quotes are written as 2n + 2 units: "\"\"...".
        const std::size_t characters =
            (r.quoted ? (limit - fixed - 2) / 2 : limit - fixed) + r.extra;
        const std::string argument(characters, r.quoted ? '"' : 'x');
        const std::size_t length = fixed + (r.quoted ? 2 * characters + 2 : characters);
        const platform::process_spec spec{.program = child,
                                          .arguments = {"args", argument},
                                          .environment = {},
                                          .working_directory = {}};

        const auto overlong = platform::overlong_command_line_of(spec);
        std::error_code error;
        const auto out = handoff_integration::run_captured(spec, error);
        if (length <= limit) {
            EXPECT_FALSE(overlong.has_value()) << overlong->length;
            ASSERT_FALSE(error) << error.message();
            EXPECT_TRUE(out.standard_output == hex(argument) + " ")
                << "the child got " << out.standard_output.size() / 2 << " bytes of "
                << argument.size();
        } else {
            ASSERT_TRUE(overlong.has_value());
            EXPECT_EQ(overlong->length, length);
            EXPECT_EQ(overlong->limit, limit);
            EXPECT_EQ(error.value(), ERROR_FILENAME_EXCED_RANGE) << error.message();
            EXPECT_TRUE(out.standard_output.empty());
        }
    }
}

}  // namespace
