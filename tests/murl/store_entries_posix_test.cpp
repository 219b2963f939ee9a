// The store entry tables' rows with FIFOs, which only POSIX can make: a FIFO
// opened for reading waits for a writer, so any murl that opened one would
// hang.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "store_entries.h"

#include "fixtures/cli_command.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"

namespace store_entries {
namespace {

std::string make_fifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0644) != 0) {
        return std::string("cannot make a FIFO here: ") + std::strerror(errno);
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P(fifo, poll_with_a_bad_inbox_entry,
                         testing::Values(inbox_entry_row{"fifo", "pipe.msg", make_fifo, true}),
                         [](const auto& row) { return std::string(row.param.rule); });

INSTANTIATE_TEST_SUITE_P(
    fifo, list_with_a_broken_registration,
    testing::Values(broken_registration_row{"info_json_is_a_fifo",
                                            [](const std::filesystem::path& registration) {
                                                std::filesystem::remove(registration / "info.json");
                                                return make_fifo(registration / "info.json");
                                            }},
                    broken_registration_row{"inbox_is_a_fifo",
                                            [](const std::filesystem::path& registration) {
                                                std::filesystem::remove_all(registration / "inbox");
                                                return make_fifo(registration / "inbox");
                                            }}),
    [](const auto& row) { return std::string(row.param.rule); });

// The registration lock is held while info.json is read: a FIFO there must
// neither hang that poll nor, through the lock, the next one. The FIFO holds
// no descriptor, so each poll registers in its place.
TEST(poll_with_a_fifo_for_info_json, registers_in_its_place_without_waiting) {
    const handoff_integration::sandbox_home home = handoff_integration::make_home();
    const auto registration = handoff_integration::seed_listener(home.path(), "bob");
    std::filesystem::remove(registration / "info.json");
    ASSERT_EQ(make_fifo(registration / "info.json"), "");
    const auto out = handoff_integration::cli_command(home.path())
                         .args({"poll", "bob", "listen", "--pulse-interval", "1"})
                         .capture();
    EXPECT_EQ(out.code, 3) << out.standard_error;
    EXPECT_TRUE(std::filesystem::is_regular_file(registration / "info.json"));
}

}  // namespace
}  // namespace store_entries
