// The handoff queries that every start of the CLI pays for.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "handoff/is_same_file.h"
#include "handoff/manifest.h"
#include "handoff/pending_install.h"
#include "platform/path_rules.h"

namespace {

const std::string manifest =
    R"({"version":2,"plugins":{"other@mp":[{"installPath":"/opt/other","version":"1.0.0"}],)"
    R"("trel@quarn":[{"installPath":"/home/user/.claude/plugins/cache/trel/2.0.0",)"
    R"("version":"2.0.0","scope":"user"}]}})";

void equal_paths_lexically_equal(benchmark::State& state) {
    const std::string a = "/home/user/.claude/plugins/cache/trel/2.0.0/murl";
    const std::string b = "/home/user//.claude/plugins/./cache/trel/2.0.0/murl/";
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::equal_paths(std::string_view(a), std::string_view(b),
                                                       platform::path_style::posix));
    }
}
BENCHMARK(equal_paths_lexically_equal);

void is_same_file_through_canonical_paths(benchmark::State& state) {
    // Two spellings of this program that only the file system can match.
    const std::filesystem::path link("/proc/self/exe");
    const auto self = std::filesystem::canonical(link);
    for (auto _ : state) {
        benchmark::DoNotOptimize(handoff::is_same_file(link, self));
    }
}
BENCHMARK(is_same_file_through_canonical_paths);

void parse_and_extract(benchmark::State& state) {
    for (auto _ : state) {
        const auto doc = handoff::parse_manifest(manifest);
        benchmark::DoNotOptimize(handoff::extract_install_path(*doc));
    }
}
BENCHMARK(parse_and_extract);

void extract_only(benchmark::State& state) {
    const auto doc = handoff::parse_manifest(manifest);
    for (auto _ : state) {
        benchmark::DoNotOptimize(handoff::extract_install_path(*doc));
    }
}
BENCHMARK(extract_only);

// A manifest of 1 MiB in three shapes, read as every command reads one: a
// member nested one level, one nested to the limit, and one nested as deep
// as the text allows, past it. Most of each is one long string.
std::string mebibyte_manifest(std::size_t depth) {
    const std::size_t size = 1024 * 1024;
    std::string text =
        R"({"pad":)" + std::string(depth, '[') + std::string(depth, ']') + R"(,"text":")";
    text += std::string(size - text.size() - manifest.size() - 1, 'x') + "\"," + manifest.substr(1);
    return text;
}

void parse_mebibyte_manifest(benchmark::State& state) {
    const std::string text = mebibyte_manifest(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const auto doc = handoff::parse_manifest(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parse_mebibyte_manifest)
    ->Arg(1)
    ->Arg(handoff::max_manifest_depth - 1)
    ->Arg(500 * 1000)
    ->Unit(benchmark::kMillisecond);

void pending_install_none_installed(benchmark::State& state) {
    const std::filesystem::path self("/usr/local/bin/murl");
    for (auto _ : state) {
        benchmark::DoNotOptimize(handoff::find_pending_install(manifest, self, "murl"));
    }
}
BENCHMARK(pending_install_none_installed);

}  // namespace
