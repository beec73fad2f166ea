// The solver: every shipped level solved in one go (budget: under 1 s in
// all), and the full state-space analysis the shipped-level tests run.
#include "game/levels/analysis.h"
#include "game/levels/level_compiler.h"
#include "game/levels/level_file.h"
#include "game/levels/solver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

std::vector<game::level::LevelFile> shipped_levels() {
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(SLIDESTACK_SOURCE_DIR) / "assets" / "levels"))
        if (f.path().extension() == ".level") files.push_back(f.path());
    std::sort(files.begin(), files.end());
    std::vector<game::level::LevelFile> out;
    for (const auto& f : files) out.push_back(game::level::parse_level(game::level::read_text_file(f.string())).level);
    return out;
}

void BM_SolveShippedLevels(benchmark::State& state) {
    const auto levels = shipped_levels();
    size_t states = 0;
    for (auto _ : state) {
        states = 0;
        for (const auto& lv : levels) states += game::solve::solve(lv).states;
        benchmark::DoNotOptimize(states);
    }
    state.counters["levels"] = double(levels.size());
    state.counters["states"] = double(states);
}
BENCHMARK(BM_SolveShippedLevels)->Unit(benchmark::kMillisecond);

void BM_AnalyseShippedLevels(benchmark::State& state) {
    const auto levels = shipped_levels();
    for (auto _ : state)
        for (const auto& lv : levels) benchmark::DoNotOptimize(game::solve::analyse(lv).dead_ends);
    state.counters["levels"] = double(levels.size());
}
BENCHMARK(BM_AnalyseShippedLevels)->Unit(benchmark::kMillisecond);

// `solve --analyse`: the design analysis of every shipped level, each with
// the piece kinds it introduces tested for need (budget: under 1 s in all).
void BM_DesignAnalysisShippedLevels(benchmark::State& state) {
    const auto levels = shipped_levels();
    std::vector<game::solve::DesignOptions> opts(levels.size());
    std::set<std::string> shown;
    for (size_t i = 0; i < levels.size(); ++i)
        for (const std::string& k : game::solve::piece_kinds(levels[i]))
            if (shown.insert(k).second) opts[i].newest.push_back(k);
    size_t states = 0;
    for (auto _ : state) {
        states = 0;
        for (size_t i = 0; i < levels.size(); ++i) states += game::solve::analyse_design(levels[i], opts[i]).states;
        benchmark::DoNotOptimize(states);
    }
    state.counters["levels"] = double(levels.size());
    state.counters["states"] = double(states);
}
BENCHMARK(BM_DesignAnalysisShippedLevels)->Unit(benchmark::kMillisecond);

}  // namespace
