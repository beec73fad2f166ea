// The screens' cost in a running level: one headless frame of the shipped
// level scene (level 1, its panels, the overlay) at rest, and the same frame
// after a win, when the player asks for the win panel on every fixed step
// and each request runs a short routine of its own (a 3.5 s wait: about 175
// live at a time). Budget: one game frame <= 50 us on a 30x30 level.
#include "app/context.h"
#include "app/runtime.h"
#include "engine/core/log.h"
#include "engine/platform/java_bridge_recording.h"
#include "game/feedback/control_vibrate.h"
#include "game/screens/ingame_screens.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

// The game as it builds itself (app::make_runtime, headless, fixed 0.02 s
// frames) with its save in a fresh folder and the recording Java bridge,
// standing in the level scene after ten frames.
struct Level {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "slidestack-screens-bench";
    ss::RecordingJavaBridge bridge;
    std::unique_ptr<app::Runtime> runtime;
    ss::Engine* engine = nullptr;

    Level() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        bridge.log_calls = false;
        game::ControlVibrate::use_bridge(&bridge);
        app::Context ctx;
        ctx.assets = std::string(SLIDESTACK_SOURCE_DIR) + "/assets";
        ctx.save_dir = dir.string();
        runtime = app::make_runtime(ctx, {0.02f, true});
        engine = &runtime->engine;
        engine->load_scene_now("Levels");
        engine->frames(10, 0.02f);
    }
    ~Level() {
        runtime.reset();
        game::ControlVibrate::use_bridge(nullptr);
        std::filesystem::remove_all(dir);
    }
    game::ManageUi& manage_ui() { return *engine->find_component<game::ManageUi>().get(); }
};

void BM_LevelFrameAtRest(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    Level l;
    for (auto _ : state) l.engine->frame(0.02f);
}
BENCHMARK(BM_LevelFrameAtRest)->Unit(benchmark::kMicrosecond);

void BM_LevelFrameWinRequestedEveryStep(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    Level l;
    game::ManageUi& ui = l.manage_ui();
    // Five seconds of requests first: the win panel is up and the routines
    // started and ended in step.
    for (int i = 0; i < 250; ++i) {
        ui.show_win();
        l.engine->frame(0.02f);
    }
    for (auto _ : state) {
        ui.show_win();  // one fixed step per 0.02 s frame
        l.engine->frame(0.02f);
    }
    state.counters["routines"] = double(l.engine->routine_count());
}
BENCHMARK(BM_LevelFrameWinRequestedEveryStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
