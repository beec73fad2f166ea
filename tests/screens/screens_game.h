// The game as the screens see it, in one process: the shipped scene list and
// layouts loaded by the real layout loader, a real store in a temporary
// folder, OpenAL on a loopback device with the shipped clips (so tests hear
// what a player hears), the simulated ads service, the recording Java bridge
// for vibration, the physics world, animation and camera systems, at a fixed
// 0.02 s frame.
#pragma once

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
// Cards come at every request here; the pace has tests of its own.
inline ss::SimulatedAdsDef ads_def(bool available) {
    ss::SimulatedAdsDef d;
    d.available = available;
    ss::set_ads_interval(d, 0.0f);
    d.levels_before_first = 0;
    return d;
}

struct Game {
    test_support::TempDir dir{"slidestack-screens"};
    ss::AudioDevice audio{loopback()};  // outlives the engine's sources
    ss::Store store{ss::StoreDef{dir.path()}};
    ss::RecordingJavaBridge bridge;
    ss::layout::SceneLoaderFromLayouts loader;
    std::unique_ptr<ss::PhysicsWorld> physics;
    ss::ScriptedInput input;
    ss::Engine engine{fixed_frames()};
    ss::SimulatedAds ads;
    std::unique_ptr<ss::AnimSystem> anim;
    std::unique_ptr<ss::CameraBrain> brain;
    std::unique_ptr<ss::ui::UiSystem> ui;  // 540x960, as the window opens
    std::vector<float> heard;  // stereo frames mixed so far, when listening

    explicit Game(bool ads_available = true, const std::string& scene_list = kAssets + "/scenes.json")
        : ads(ads_def(ads_available), &engine) {
        bridge.log_calls = false;
        game::ControlVibrate::use_bridge(&bridge);
        app::register_components(engine);
        for (const std::string& err : audio.load_clips(kAssets + "/sounds")) ADD_FAILURE() << err;
        engine.set_service<ss::AudioDevice>(&audio);
        engine.set_service<ss::Store>(&store);
        engine.set_service<ss::Ads>(&ads);
        engine.add_system(&ads);
        physics = std::make_unique<ss::PhysicsWorld>(engine);
        engine.add_system(physics.get());
        anim = std::make_unique<ss::AnimSystem>(engine);
        brain = std::make_unique<ss::CameraBrain>(engine);
        ui = std::make_unique<ss::ui::UiSystem>(engine);
        engine.set_input_source(&input);
        engine.set_scene_loader(&loader);
        engine.load_scene_list(scene_list);
    }
    ~Game() {
        ui.reset();
        brain.reset();
        anim.reset();
        engine.remove_system(physics.get());
        engine.remove_system(&ads);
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
};

}  // namespace screens_test
