// Start-up of whole murl processes as ratios measured in one run: each line
// runs a pair of programs alternately, a hundred times each by default, and
// prints the median wall time of the first over the median of the second.
// Shared machines are noisy; a ratio of two programs timed side by side stays
// meaningful where absolute times do not.
//
//   startup_ratios [pairs]
//
// The pairs:
//   murl --version     vs  a C hello-world built by this tree (the floor)
//   murl list          vs  the C hello-world
//   murl send <id> ... vs  the C hello-world
//   a start-up forward vs  a direct run of its target (guard set)
//   a C program that only execs the same target vs the direct run: the floor
//                          of any forward (not on Windows, which has no exec)
//
// Every run is started the same way (handoff_integration::run_captured, both output
// streams read), so the cost of starting and reaping a child is in both sides
// of every ratio. Under load the ratios shrink toward 1: a line says so when
// the times of a pair spread widely.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/fixture_error.h"
#include "fixtures/plugin_manifest.h"
#include "fixtures/sandbox_home.h"
#include "fixtures/temporary_directory.h"
#include "platform/process.h"
#include "platform/utf8_path.h"
#include "run_captured.h"

namespace {

using handoff_integration::cli_command;
using handoff_integration::fixture_error;

using milliseconds = std::chrono::duration<double, std::milli>;

// A pair's times spread "widely" when the middle half of either side is wider
// than this share of its median.
constexpr double busy_spread = 0.25;

// Runs `spec` once and returns its wall time; throws fixture_error when it
// cannot be run or fails.
double time_one_run(const platform::process_spec& spec) {
    const auto start = std::chrono::steady_clock::now();
    std::error_code error;
    const handoff_integration::captured_output out = handoff_integration::run_captured(spec, error);
    const auto end = std::chrono::steady_clock::now();
    if (error) {
        throw fixture_error("failed to run " + platform::utf8_from_path(spec.program), error);
    }
    if (out.code != 0) {
        throw std::runtime_error(platform::utf8_from_path(spec.program) + " ended with exit code " +
                                 std::to_string(out.code) + ": " + out.standard_error);
    }
    return milliseconds(end - start).count();
}

struct spread {
    double median = 0;
    double quartile_range = 0;  // the third quartile minus the first
};

spread spread_of(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
        return times[static_cast<std::size_t>(share * static_cast<double>(times.size() - 1))];
    };
    return {.median = at(0.5), .quartile_range = at(0.75) - at(0.25)};
}

// Times `a` and `b` alternately, `pairs` times each, `a` first in every other
// pair, after one untimed run of each; prints one line.
void compare(std::string_view label, const platform::process_spec& a,
             const platform::process_spec& b, int pairs) {
    time_one_run(a);
    time_one_run(b);
    std::vector<double> a_times;
    std::vector<double> b_times;
    for (int pair = 0; pair < pairs; ++pair) {
        if (pair % 2 == 0) {
            a_times.push_back(time_one_run(a));
            b_times.push_back(time_one_run(b));
        } else {
            b_times.push_back(time_one_run(b));
            a_times.push_back(time_one_run(a));
        }
    }
    const spread a_spread = spread_of(a_times);
    const spread b_spread = spread_of(b_times);
    std::printf("%-52s %5.2fx   (medians %.3f ms / %.3f ms)\n", std::string(label).c_str(),
                a_spread.median / b_spread.median, a_spread.median, b_spread.median);
    const double widest = std::max(a_spread.quartile_range / a_spread.median,
                                   b_spread.quartile_range / b_spread.median);
    if (widest > busy_spread) {
        std::printf(
            "  note: the machine looked busy (middle half spans %.0f%% of a median); "
            "the ratio is nearer 1 than on a quiet machine\n",
            widest * 100);
    }
    (void)std::fflush(stdout);
}

platform::process_spec hello_world() {
    platform::process_spec spec;
    spec.program = platform::path_from_utf8(MURL_BENCH_HELLO_PATH);
    return spec;
}

int pairs_from(int argc, char** argv) {
    int pairs = 100;
    if (argc > 1) {
        const std::string_view text = argv[1];
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pairs);
        if (error != std::errc() || end != text.data() + text.size() || pairs < 1) {
            throw std::runtime_error("usage: startup_ratios [pairs], pairs a positive number");
        }
    }
    return pairs;
}

void run_all(int pairs) {
    const platform::process_spec hello = hello_world();
    std::printf("%d interleaved pairs each, A/B of median wall times\n", pairs);

    const auto home = handoff_integration::make_home();
    compare("murl --version / C hello-world",
            cli_command(home.path()).args({"--version"}).process(), hello, pairs);
    compare("murl list / C hello-world", cli_command(home.path()).args({"list"}).process(), hello,
            pairs);
    compare("murl send bench-agent hello / C hello-world",
            cli_command(home.path()).args({"send", "bench-agent", "hello"}).process(), hello,
            pairs);

    // The forward: murl finds a newer copy of itself in the manifest's install
    // directory and hands the command line over; the direct run starts that
    // copy itself, with the guard the forward sets.
    const auto install_dir = handoff_integration::make_temporary_directory();
    const auto newer = handoff_integration::copy_cli_into(install_dir.path());
    const auto forwarding_home =
        handoff_integration::make_home(handoff_integration::manifest_for(install_dir.path()));
    const cli_command forward = cli_command(forwarding_home.path()).args({"--version"});
    std::error_code error;
    const handoff_integration::captured_output probe =
        handoff_integration::run_captured(forward.process(), error);
    if (error) {
        throw fixture_error("failed to run murl", error);
    }
    if (probe.standard_error.find("HANDOFF: trampoline") == std::string::npos) {
        throw std::runtime_error("murl did not forward to the newer copy; it wrote: " +
                                 probe.standard_error);
    }
    platform::process_spec direct = cli_command(forwarding_home.path())
                                        .env("TREL_TRAMPOLINE_GUARD", "1")
                                        .args({"--version"})
                                        .process();
    direct.program = newer;
    compare("murl --version forwarded / the target run directly", forward.process(), direct, pairs);
#ifdef MURL_BENCH_EXEC_ONLY_PATH
    // What any forward costs at least: one more image, doing nothing but exec.
    platform::process_spec exec_only = direct;
    exec_only.program = platform::path_from_utf8(MURL_BENCH_EXEC_ONLY_PATH);
    exec_only.arguments.insert(exec_only.arguments.begin(), platform::utf8_from_path(newer));
    compare("C exec-only forward to it / the target run directly", exec_only, direct, pairs);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run_all(pairs_from(argc, argv));
        return 0;
    } catch (const std::exception& failure) {
        (void)std::fprintf(stderr, "startup_ratios: %s\n", failure.what());
        return 1;
    }
}
