// The screens' cost in a running level: one headless frame of the shipped
// level scene (level 1, its panels, the overlay) at rest, and the same frame
// after a win, when the player asks for the win panel on every fixed step
// and each request runs a short routine of its own (a 3.5 s wait: about 175
// live at a time). Budget: one game frame <= 50 us on a 30x30 level.
#include "app/context.h"
#include "engine/anim/anim_controller.h"
#include "engine/audio/device.h"
#include "engine/layout/layout.h"
#include "engine/physics/physics.h"
#include "engine/platform/java_bridge_recording.h"
#include "engine/platform/simulated_ads.h"
#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"
#include "engine/store/store.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "game/feedback/control_vibrate.h"
#include "game/screens/ingame_screens.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

const std::string kAssets = std::string(SLIDESTACK_SOURCE_DIR) + "/assets";

ss::AudioDef loopback() {
    ss::AudioDef c;
    c.loopback = true;
    return c;
}

struct Level {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "slidestack-screens-bench";
    ss::AudioDevice audio{loopback()};
    std::unique_ptr<ss::Store> store;
    ss::RecordingJavaBridge bridge;
    ss::layout::SceneLoaderFromLayouts loader;
    std::unique_ptr<ss::PhysicsWorld> physics;
    ss::Engine engine;
    ss::SimulatedAds ads{{}, &engine};
    std::unique_ptr<ss::AnimSystem> anim;
    std::unique_ptr<ss::CameraBrain> brain;
    std::unique_ptr<ss::ui::UiSystem> ui;

    Level() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store = std::make_unique<ss::Store>(ss::StoreDef{dir.string()});
        bridge.log_calls = false;
        game::ControlVibrate::use_bridge(&bridge);
        app::register_components(engine);
        audio.load_clips(kAssets + "/sounds");
        engine.set_service<ss::AudioDevice>(&audio);
        engine.set_service<ss::Store>(store.get());
        engine.set_service<ss::Ads>(&ads);
        engine.add_system(&ads);
        physics = std::make_unique<ss::PhysicsWorld>(engine);
        engine.add_system(physics.get());
        anim = std::make_unique<ss::AnimSystem>(engine);
        brain = std::make_unique<ss::CameraBrain>(engine);
        ui = std::make_unique<ss::ui::UiSystem>(engine);
        engine.set_scene_loader(&loader);
        engine.load_scene_list(kAssets + "/scenes.json");
        engine.load_scene_now("Levels");
        engine.frames(10, 0.02f);
    }
    ~Level() {
        ui.reset();
        brain.reset();
        anim.reset();
        engine.remove_system(physics.get());
        engine.remove_system(&ads);
        game::ControlVibrate::use_bridge(nullptr);
        store.reset();
        std::filesystem::remove_all(dir);
    }
    game::ManageUi& manage_ui() { return *engine.find_component<game::ManageUi>().get(); }
};

void BM_LevelFrameAtRest(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    Level l;
    for (auto _ : state) l.engine.frame(0.02f);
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
        l.engine.frame(0.02f);
    }
    for (auto _ : state) {
        ui.show_win();  // one fixed step per 0.02 s frame
        l.engine.frame(0.02f);
    }
    state.counters["routines"] = double(l.engine.routine_count());
}
BENCHMARK(BM_LevelFrameWinRequestedEveryStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
