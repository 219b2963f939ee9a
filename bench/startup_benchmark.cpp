// Whole-process start-up of the CLI: each iteration starts `murl` and waits
// for it to end, in a home with no pending install.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string_view>

#include "fixtures/cli_command.h"
#include "fixtures/fixture_error.h"
#include "fixtures/sandbox_home.h"

namespace {

using handoff_integration::cli_command;
using handoff_integration::fixture_error;
using handoff_integration::make_home;
using handoff_integration::sandbox_home;

void run_murl(benchmark::State& state, std::initializer_list<std::string_view> arguments) {
    const sandbox_home home = make_home();
    cli_command command(home.path());
    command.args(arguments);
    for (auto _ : state) {
        try {
            auto out = command.capture();
            benchmark::DoNotOptimize(out);
        } catch (const fixture_error& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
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
