// The game as the screens see it, in one process, built as the game builds
// itself (app::make_runtime): the shipped scene list and layouts loaded by
// the real layout loader, a real store in a temporary folder, the simulated
// ads service, the physics world, tweens, animation and camera systems, the
// UI, at a fixed 0.02 s frame. Test overrides: OpenAL on a loopback device
// with the shipped clips (so tests hear what a player hears), ads that come
// at every request, and the recording Java bridge for vibration.
#pragma once

#include "app/context.h"
#include "app/runtime.h"
#include "engine/audio/device.h"
#include "engine/platform/java_bridge_recording.h"
#include "engine/platform/simulated_ads.h"
#include "engine/store/store.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "game/feedback/control_vibrate.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game { void register_all(ss::Registry& r); }

namespace screens_test {

constexpr float kDt = 0.02f;
constexpr int kRate = 44100;
inline const std::string kAssets = std::string(SLIDESTACK_SOURCE_DIR) + "/assets";

inline ss::AudioDef loopback() {
    ss::AudioDef c;
    c.loopback = true;
    c.rate = kRate;
    return c;
}
inline ss::EngineDef fixed_frames() {
    ss::EngineDef c;
    c.fixed_frame = kDt;
    return c;
}

struct Game {
    test_support::TempDir dir{"slidestack-screens"};
    ss::RecordingJavaBridge bridge;
    ss::ScriptedInput input;
    std::unique_ptr<app::Runtime> runtime;
    ss::Engine& engine;
    ss::AudioDevice& audio;
    ss::Store& store;
    ss::SimulatedAds& ads;
    ss::ui::UiSystem* ui;  // 540x960, as the window opens
    std::vector<float> heard;  // stereo frames mixed so far, when listening

    explicit Game(bool ads_available = true, const std::string& scene_list = kAssets + "/scenes.json")
        : runtime(make(dir.path(), ads_available, scene_list)),
          engine(runtime->engine),
          audio(*runtime->audio),
          store(*runtime->store),
          ads(*runtime->ads),
          ui(runtime->ui) {
        bridge.log_calls = false;
        game::ControlVibrate::use_bridge(&bridge);
        engine.set_input_source(&input);
    }
    ~Game() {
        engine.set_input_source(nullptr);
        runtime.reset();
        game::ControlVibrate::use_bridge(nullptr);
    }

    // Runs whole frames; while `listen` is set, mixes each frame's audio into `heard`.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            if (listening) {
                const std::vector<float> f = audio.render(size_t(kDt * kRate + 0.5f));
                heard.insert(heard.end(), f.begin(), f.end());
            }
            engine.frame(kDt);
        }
    }
    void seconds(float s) { frames(int(s / kDt + 0.5f)); }
    // Starts the game as a player does: the start-up scene until the level
    // scene runs, then `settle` frames more.
    void start(int settle = 3) {
        engine.load_scene_now("Loading");
        ASSERT_EQ(engine.scene_error(), "");
        frames(5);
        ASSERT_EQ(engine.active_scene().name, "Levels");
        frames(settle);
    }
    bool listening = false;

    // The object at a path of the running scene, active or not.
    ss::ObjectRef at(const std::string& path) {
        const size_t slash = path.find('/');
        const std::string first = path.substr(0, slash);
        for (ss::ObjectRef r : engine.roots())
            if (r.name() == first) return slash == std::string::npos ? r : r.find_child(path.substr(slash + 1));
        return {};
    }
    template <class T> T& component(const std::string& path) {
        ss::ObjectRef o = at(path);
        if (o.empty()) throw std::runtime_error("no object at " + path);
        return *o.get<T>().get();
    }
    bool shown(const std::string& path) { return at(path).active_in_hierarchy(); }

    // Every Button of the running scene, active or not, in tree order.
    std::vector<ss::ObjectRef> buttons() {
        std::vector<ss::ObjectRef> out;
        std::function<void(ss::ObjectRef)> walk = [&](ss::ObjectRef o) {
            if (o.get<ss::ui::Button>().alive()) out.push_back(o);
            for (int i = 0; i < o.child_count(); ++i) walk(o.child(i));
        };
        for (ss::ObjectRef r : engine.roots()) walk(r);
        return out;
    }
    static std::string path_of(ss::ObjectRef o) {
        std::string p = o.name();
        for (ss::ObjectRef q = o.parent(); !q.empty(); q = q.parent()) p = q.name() + "/" + p;
        return p;
    }

private:
    // Cards come at every request here; the pace has tests of its own.
    static std::unique_ptr<app::Runtime> make(const std::string& save_dir, bool ads_available,
                                              const std::string& scene_list) {
        app::Context ctx;
        ctx.assets = kAssets;
        ctx.save_dir = save_dir;
        ctx.ads = ads_available;
        ctx.ads_interval = 0.0f;
        ctx.ads_after_levels = 0;
        const ss::AudioDef listen = loopback();
        app::RuntimeOptions opt{kDt, true, false};
        opt.audio = &listen;
        opt.scene_list = scene_list;
        return app::make_runtime(ctx, opt);
    }
};

}  // namespace screens_test
