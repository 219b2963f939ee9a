// POSIX (Linux) only: the start time that platform::process_start_time tells
// is field 22 of /proc/<pid>/stat, as this test reads it itself, also for a
// program whose name holds blanks and parentheses (the second field, which
// the other fields are counted after).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/temporary_directory.h"
#include "platform/current_process.h"
#include "platform/process_liveness.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

// Field 22 of the stat line of `pid`: the fields after the name's last ')'
// are fields 3 onwards, separated by blanks.
std::optional<std::uint64_t> start_time_field(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream rest(line.substr(name_end + 1));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) {
        fields.push_back(field);
    }
    if (fields.size() < 22 - 2) {
        return std::nullopt;
    }
    return std::stoull(fields[22 - 3]);
}

TEST(process_start_time, is_field_22_of_the_stat_line) {
    const auto self = static_cast<pid_t>(platform::current_process_id());
    const auto expected = start_time_field(self);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(platform::process_start_time(static_cast<platform::process_id>(self)), expected);
}

TEST(process_start_time, is_field_22_also_behind_a_name_of_blanks_and_parentheses) {
    const temporary_directory dir = make_temporary_directory();
    const fs::path program = dir.path() / ") 1 2 (3 4) ";
    fs::copy_file("/bin/sleep", program);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // The name shows once the child runs the program.
    std::optional<std::uint64_t> expected;
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == program.filename().string().substr(0, 15)) {
            expected = start_time_field(child);
            break;
        }
        ::usleep(10'000);
    }
    const auto told = platform::process_start_time(static_cast<platform::process_id>(child));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(expected.has_value()) << "the child ran " << program;
    EXPECT_EQ(told, expected);
}

}  // namespace
