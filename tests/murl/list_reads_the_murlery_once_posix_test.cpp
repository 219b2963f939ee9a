// `list` reads the murlery once, however many agents it holds: each row is
// opened from that one listing, so that list is linear in the agents (it
// read the whole murlery again for every row, and was quadratic). Counted
// from outside, as the reads of the murlery's entries (getdents64) that
// strace sees; skipped where strace is not installed or may not trace.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fixtures/cli_command.h"
#include "fixtures/files.h"
#include "fixtures/sandbox_home.h"
#include "platform/process.h"
#include "run_captured.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

constexpr const char* strace_program = "/usr/bin/strace";

// How many times `murl list` read the entries of the murlery, in a home with
// `agents` registrations; none when strace cannot run it.
std::optional<std::size_t> murlery_reads_of_list(std::size_t agents) {
    const sandbox_home home = make_home();
    for (std::size_t n = 0; n < agents; ++n) {
        make_file(
            data_root(home.path()) / "murlery" / ("agent" + std::to_string(n)) / "inbox" / "a.msg",
            "x");
    }
    const fs::path trace = home.path() / "trace";
    const cli_command list(home.path());
    platform::process_spec spec = list.process();
    spec.arguments = {
        "-f", "-y", "-e", "trace=getdents64", "-o", trace.string(), spec.program.string(), "list"};
    spec.program = strace_program;
    std::error_code error;
    const auto out = handoff_integration::run_captured(spec, error);
    if (error || out.code != 0) {
        return std::nullopt;
    }
    std::ifstream lines(trace);
    std::size_t reads = 0;
    for (std::string line; std::getline(lines, line);) {
        reads += line.find("/murlery>") != std::string::npos ? 1 : 0;
    }
    return reads;
}

TEST(list, reads_the_murlery_once_however_many_agents_it_holds) {
    if (!fs::exists(strace_program)) {
        GTEST_SKIP() << strace_program << " is not installed";
    }
    const auto one = murlery_reads_of_list(1);
    if (!one) {
        GTEST_SKIP() << "strace cannot trace murl here";
    }
    ASSERT_GT(*one, 0u) << "the trace sees the murlery read";
    for (const std::size_t agents : {10u, 100u}) {
        EXPECT_EQ(murlery_reads_of_list(agents), one) << agents << " agents";
    }
}

}  // namespace
