#include "store/store_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "fixtures/files.h"
#include "fixtures/temporary_directory.h"
#include "platform/current_process.h"
#include "store/error.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;

struct temporary_name_row {
    const char* rule;
    // The name, given the id of a process that runs (this one) and of one
    // that does not.
    std::string (*name)(const std::string& running, const std::string& ended);
    bool stale;
};

void PrintTo(const temporary_name_row& row, std::ostream* out) {
    *out << row.rule;
}

class temporary_name : public testing::TestWithParam<temporary_name_row> {};

TEST_P(temporary_name, is_stale_only_when_hidden_and_its_writer_has_ended) {
    const std::string name =
        GetParam().name(std::to_string(platform::current_process_id()), std::to_string(unused_pid));
    EXPECT_EQ(store::is_stale_temporary_name(name), GetParam().stale) << name;
}

INSTANTIATE_TEST_SUITE_P(
    store, temporary_name,
    testing::Values(temporary_name_row{"ended_writer",
                                       [](const std::string&, const std::string& ended) {
                                           return ".notes." + ended + "-0-0123456789abcdef.tmp";
                                       },
                                       true},
                    temporary_name_row{"ended_writer_of_an_earlier_murl",
                                       [](const std::string&, const std::string& ended) {
                                           return ".notes." + ended + ".tmp";
                                       },
                                       true},
                    temporary_name_row{"running_writer",
                                       [](const std::string& running, const std::string&) {
                                           return ".notes." + running + "-0-0123456789abcdef.tmp";
                                       },
                                       false},
                    temporary_name_row{"visible_name_of_an_ended_writer",
                                       [](const std::string&, const std::string& ended) {
                                           return "notes." + ended + "-0-0123456789abcdef.tmp";
                                       },
                                       false},
                    temporary_name_row{"visible_name_of_an_ended_writer_of_an_earlier_murl",
                                       [](const std::string&, const std::string& ended) {
                                           return "notes." + ended + ".tmp";
                                       },
                                       false},
                    temporary_name_row{
                        "visible_pid_alone",
                        [](const std::string&, const std::string& ended) { return ended + ".tmp"; },
                        false},
                    temporary_name_row{"hidden_pid_alone",
                                       [](const std::string&, const std::string& ended) {
                                           return "." + ended + ".tmp";
                                       },
                                       false}),
    [](const auto& row) { return std::string(row.param.rule); });

platform::directory open_directory(const std::filesystem::path& path) {
    std::error_code error;
    auto folder = platform::directory::open(path, error);
    if (!folder) {
        throw std::system_error(error, path.string());
    }
    return std::move(*folder);
}

std::vector<std::string> hidden_names_in(const std::filesystem::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (const std::string name = entry.path().filename().string(); name.starts_with('.')) {
            hidden.push_back(name);
        }
    }
    return hidden;
}

TEST(write_atomically, replaces_a_file_and_leaves_no_temporary_file) {
    const temporary_directory dir = make_temporary_directory();
    make_file(dir.path() / "info.json", "old and longer");
    const platform::directory folder = open_directory(dir.path());
    store::write_atomically(folder, "info.json", "new", platform::flush::yes);
    EXPECT_EQ(read_file(dir.path() / "info.json"), "new");
    EXPECT_EQ(hidden_names_in(dir.path()), std::vector<std::string>{});
}

TEST(write_atomically, over_a_folder_fails_naming_it_and_leaves_no_temporary_file) {
    const temporary_directory dir = make_temporary_directory();
    make_file(dir.path() / "info.json" / "inner", "kept");
    const platform::directory folder = open_directory(dir.path());
    try {
        store::write_atomically(folder, "info.json", "new");
        FAIL() << "no error";
    } catch (const store::error& error) {
        EXPECT_EQ(error.entry(), dir.path() / "info.json");
        EXPECT_TRUE(error.code()) << error.reason();
    }
    EXPECT_EQ(read_file(dir.path() / "info.json" / "inner"), "kept");
    EXPECT_EQ(hidden_names_in(dir.path()), std::vector<std::string>{});
}

}  // namespace
