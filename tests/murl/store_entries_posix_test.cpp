// The store entry tables' rows that only POSIX can make: FIFOs, which a
// reader that opened one would wait on (so any murl that did would hang), and
// files whose mode of 000 keeps the CLI from reading them.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "store_entries.h"

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/listener_fixture.h"
#include "fixtures/sandbox_home.h"
#include "unit_fixtures.h"
#include "unprivileged_user.h"

namespace store_entries {
namespace {

namespace fs = std::filesystem;

std::string make_fifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0644) != 0) {
        return std::string("cannot make a FIFO here: ") + std::strerror(errno);
    }
    return {};
}

// A file of mode 000, which the user who runs the CLI of these rows
// (run_unprivileged) cannot read. Root reads it all the same, so under root
// that user is another one, for whom the row checks both that the file is
// unreadable and that its folder is within reach: a file out of reach would
// fail the CLI as a whole, not show how it passes over one entry.
std::string plant_unreadable_file(const fs::path& path) {
    handoff_integration::make_file(path, planted_text);
    fs::permissions(path, fs::perms::none);
    const uid_t user = handoff_integration::unprivileged_user();
    const std::string who = "uid " + std::to_string(user) + ", who runs the CLI,";
    if (!handoff_integration::can_read_as(path.parent_path(), user)) {
        return who + " cannot reach " + handoff_integration::path_text(path.parent_path());
    }
    if (handoff_integration::can_read_as(path, user)) {
        return who + " reads a file of mode 000: nothing here is unreadable";
    }
    return {};
}

// The CLI run as unprivileged_user(), who is given the sandbox home first.
handoff_integration::captured_output run_unprivileged(
    const handoff_integration::cli_command& command, const fs::path& home) {
    const uid_t user = handoff_integration::unprivileged_user();
    handoff_integration::hand_over(home, user);
    return handoff_integration::run_as_user(command, user);
}

INSTANTIATE_TEST_SUITE_P(fifo, poll_with_a_bad_inbox_entry,
                         testing::Values(inbox_entry_row{"fifo", "pipe.msg", make_fifo, true}),
                         [](const auto& row) { return std::string(row.param.rule); });

INSTANTIATE_TEST_SUITE_P(mode_000, poll_with_a_bad_inbox_entry,
                         testing::Values(inbox_entry_row{"unreadable_file", "locked.msg",
                                                         plant_unreadable_file, true,
                                                         run_unprivileged}),
                         [](const auto& row) { return std::string(row.param.rule); });

INSTANTIATE_TEST_SUITE_P(mode_000, list_with_a_broken_registration,
                         testing::Values(broken_registration_row{
                             "info_json_is_unreadable",
                             [](const fs::path& registration) {
                                 fs::remove(registration / "info.json");
                                 return plant_unreadable_file(registration / "info.json");
                             },
                             run_unprivileged}),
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
