// The verdict beside the editor's board: from an edit to the verdict shown
// (check, solve and the full search for the design warnings) on a busy
// 16 x 16 board, through the worker thread as the editor uses it. Budget:
// 100 ms from the edit. Also the share link both ways on the largest text.
#include "game/editor/editor_model.h"
#include "game/editor/level_link.h"
#include "game/editor/verdict.h"
#include "tests/support/busy_cells.h"

#include <benchmark/benchmark.h>

namespace {

using namespace game::editor;

// A 16 x 16 board: stops, corners, walls and 17 cubes; winnable in 4,
// with 123,734 reachable states for the design warnings' full search.
EditLevel busy_board() {
    return from_text("name: Busy\n---\n"
    "      #-#\n"
    "      #-#\n"
    "      #-#\n"
    "      #!#\n"
    "#######:########\n"
    "#.0....X.0X....#\n"
    "#0..#F..#...#..#\n"
    "#X.L...0......0#\n"
    "#7.X..0......0.#\n"
    "#...#0..#...#..#\n"
    "#...0..X...0..J#\n"
    "#..0.....X0.F..#\n"
    "#.0.#...#0LX#..#\n"
    "#0......0....X.#\n"
    "#@X...J0......0#\n"
    "################\n");
}

void BM_VerdictAfterEdit16x16(benchmark::State& state) {
    Editor ed(busy_board());
    VerdictWorker worker;
    // Edits that keep the level winnable: cubes and floor on the inner cells.
    const char pieces[] = {'.', '0'};
    int i = 0;
    Verdict v;
    for (auto _ : state) {
        ++i;
        const Cell c{3 + i % 10, 9 + (i / 10) % 4};
        ed.place(c, ed.level().at(c) == pieces[1] ? pieces[0] : pieces[1]);
        worker.submit(ed.level(), ed.revision());
        v = worker.wait(ed.revision());
        benchmark::DoNotOptimize(v.kind);
    }
    state.SetLabel(v.summary());
    state.counters["states"] = double(v.states);
    state.counters["par"] = double(v.par);
}
BENCHMARK(BM_VerdictAfterEdit16x16)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same board with the full search: the design warnings that follow the verdict.
void BM_DesignWarnings16x16(benchmark::State& state) {
    const EditLevel lv = busy_board();
    Verdict v;
    for (auto _ : state) benchmark::DoNotOptimize((v = evaluate(lv)).kind);
    state.SetLabel(v.summary() + ", " + std::to_string(v.design.size()) + " design warnings");
}
BENCHMARK(BM_DesignWarnings16x16)->Unit(benchmark::kMillisecond);

void BM_LinkLargestLevel(benchmark::State& state) {
    EditLevel lv = blank_level(100, 100);
    for (int r = 1; r < 99; ++r)
        for (int c = 1; c < 99; ++c) lv.cells[size_t(r * 100 + c)] = test_support::busy_cell(c, r);
    lv.cells[size_t(98 * 100 + 1)] = '@';
    const std::string text = lv.to_text();
    size_t size = 0;
    for (auto _ : state) {
        const std::string f = encode_link(text);
        size = f.size();
        benchmark::DoNotOptimize(decode_link(f).text.size());
    }
    state.counters["text_bytes"] = double(text.size());
    state.counters["link_chars"] = double(size);
}
BENCHMARK(BM_LinkLargestLevel)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
