// The reward screen's cost in a running level: one headless frame of the
// shipped level scene with the win panel's reward screen up (the wheel's ray
// and label every frame, the swinging needle, the flying coins), next to the
// same scene at rest. Budget: one game frame <= 50 us on a 30x30 level.
#include "app/context.h"
#include "app/runtime.h"
#include "engine/store/store.h"
#include "game/play/player_control.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

struct Game {
    app::Context ctx;
    std::unique_ptr<app::Runtime> rt;
    explicit Game(bool reward) {
        ctx.assets = std::string(SLIDESTACK_SOURCE_DIR) + "/assets";
        rt = app::make_runtime(ctx, {0.02f, true, true});
        ss::Engine& e = app::engine_of(*rt);
        e.load_scene_now("Levels");
        e.frames(2, 0.02f);
        if (!reward) return;
        e.service<ss::Store>()->set_float("scorecoin", 150.0f);
        game::PlayerControl::instance->scorescoins = 150.0f;
        for (ss::ObjectRef r : e.roots())
            if (r.name() == "Canvas") r.find_child("WinPanel").set_active(true);
        e.frames(3, 0.02f);
    }
    ss::Engine& engine() { return app::engine_of(*rt); }
};

void run(benchmark::State& state, bool reward) {
    spdlog::set_level(spdlog::level::warn);
    Game g(reward);
    for (auto _ : state) g.engine().frame(0.02f);
}

void BM_LevelFrameAtRest(benchmark::State& state) { run(state, false); }
void BM_LevelFrameWithTheRewardScreen(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_LevelFrameAtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrameWithTheRewardScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
