// One game frame while the character slides and collects cubes, with the
// whole game running (app::PlaySession: physics, tweens, controllers,
// sounds, screens). Budget: 30 x 30 <= 50 us, 100 x 100 <= 200 us.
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
std::string make_level(int n) {
    std::string text = "name: bench " + std::to_string(n) + "\n---\n";
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            char ch = '.';
            if (r == 0 || c == 0 || r == n - 1 || c == n - 1) ch = '#';
            else if (r == n - 2) ch = c == 1 ? '@' : '0';
            else if (r == n - 3) ch = '#';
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

void MovingAndCollectingFrame(benchmark::State& st) {
    const int n = int(st.range(0));
    const std::string file = (std::filesystem::temp_directory_path() / ("slidestack-bench-" + std::to_string(n) + ".level")).string();
    std::ofstream(file) << make_level(n);
    spdlog::set_level(spdlog::level::err);
    auto session = std::make_unique<Session>(file);
    int frames = 0;
    size_t collected = 0;
    for (auto _ : st) {
        game::PlayerControl* pc = &session->s->driver().player();
        if (!pc->is_Moving) {
            st.PauseTiming();
            collected += pc->lis_cubes_add.size();
            session.reset();
            session = std::make_unique<Session>(file);
            pc = &session->s->driver().player();
            st.ResumeTiming();
        }
        session->s->driver().run_frames(1);
        ++frames;
    }
    collected += session->s->driver().player().lis_cubes_add.size();
    st.counters["cubes_per_frame"] = benchmark::Counter(double(collected) / double(frames));
    std::filesystem::remove(file);
}
BENCHMARK(MovingAndCollectingFrame)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
