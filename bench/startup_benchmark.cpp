// Whole-process start-up of the CLI: each iteration starts `murl` and waits
// for it to end, in a home with no pending install.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/process.h"

namespace {

void run_murl(benchmark::State& state, std::vector<std::string> arguments) {
    const auto home = std::filesystem::temp_directory_path() /
                      ("murl-startup-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(home / ".claude" / "plugins");
    platform::process_spec spec{.program = MURL_BINARY,
                                .arguments = std::move(arguments),
                                .environment = {{"HOME", home.string()},
                                                {"USERPROFILE", home.string()},
                                                {"TREL_HOME", (home / ".trel").string()}}};
    for (auto _ : state) {
        std::error_code error;
        auto out = platform::run_captured(spec, error);
        if (error) {
            state.SkipWithError(error.message().c_str());
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    std::filesystem::remove_all(home);
}

void startup_version(benchmark::State& state) {
    run_murl(state, {"--version"});
}
BENCHMARK(startup_version)->Unit(benchmark::kMillisecond);

void startup_list(benchmark::State& state) {
    run_murl(state, {"list"});
}
BENCHMARK(startup_list)->Unit(benchmark::kMillisecond);

}  // namespace
