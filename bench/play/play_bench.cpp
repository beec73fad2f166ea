// One game frame while the character slides and collects cubes, with the
// whole game running (app::PlaySession: physics, tweens, controllers,
// sounds, screens). Budget: 30 x 30 <= 50 us, 100 x 100 <= 60 us, and a
// 256 x 39 board with 200 cubes already stacked <= 120 us.
#include "app/play_session.h"
#include "game/play/player_control.h"
#include "tests/support/busy_cells.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// A walled square: the bottom row a run of cubes from the start to the far
// wall; the rest busy with walls, cubes of three parts, gaps, stops, turns
// and bumpers, so that the world is as full as a real level's.
std::string make_level(int cols, int rows) {
    std::string text = "name: bench " + std::to_string(cols) + "x" + std::to_string(rows) + "\n---\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            char ch = '.';
            if (r == 0 || c == 0 || r == rows - 1 || c == cols - 1) ch = '#';
            else if (r == rows - 2) ch = c == 1 ? '@' : '0';
            else if (r == rows - 3) ch = '#';
            else ch = test_support::busy_cell(c, r);
            text += ch;
        }
        text += '\n';
    }
    return text;
}

struct Session {
    explicit Session(const std::string& file) {
        ctx.assets = SLIDESTACK_ASSETS_DIR;
        app::PlaySessionDef d;
        d.level_file = file;
        s = std::make_unique<app::PlaySession>(ctx, d);
        s->driver().drag({1, 0, 0});
    }
    app::Context ctx;
    std::unique_ptr<app::PlaySession> s;
};

// Frames of the slide along the bottom row, timed once the stack holds
// `range(2)` cubes (the session is made again, untimed, when the slide ends).
void MovingAndCollectingFrame(benchmark::State& st) {
    const int cols = int(st.range(0)), rows = int(st.range(1));
    const size_t stacked = size_t(st.range(2));
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("slidestack-bench-" + std::to_string(cols) + "x" + std::to_string(rows) + ".level")).string();
    std::ofstream(file) << make_level(cols, rows);
    spdlog::set_level(spdlog::level::err);
    std::unique_ptr<Session> session;
    auto fresh = [&] {
        session = std::make_unique<Session>(file);
        while (session->s->driver().player().lis_cubes_add.size() < stacked && session->s->driver().player().is_Moving)
            session->s->driver().run_frames(1);
    };
    fresh();
    int frames = 0;
    size_t collected = 0, first = session->s->driver().player().lis_cubes_add.size();
    for (auto _ : st) {
        game::PlayerControl* pc = &session->s->driver().player();
        if (!pc->is_Moving) {
            st.PauseTiming();
            collected += pc->lis_cubes_add.size() - first;
            fresh();
            first = session->s->driver().player().lis_cubes_add.size();
            st.ResumeTiming();
        }
        session->s->driver().run_frames(1);
        ++frames;
    }
    collected += session->s->driver().player().lis_cubes_add.size() - first;
    st.counters["cubes_per_frame"] = benchmark::Counter(double(collected) / double(frames));
    st.counters["stack"] = double(session->s->driver().player().lis_cubes_add.size());
    std::filesystem::remove(file);
}
BENCHMARK(MovingAndCollectingFrame)
    ->Args({30, 30, 0})
    ->Args({100, 100, 0})
    ->Args({256, 39, 200})
    ->ArgNames({"cols", "rows", "stacked"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
