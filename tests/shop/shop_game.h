// The real game for the shop tests: the runtime the executable builds
// (store in a temporary folder, audio on the null driver, the shipped
// assets and level scene), in fixed 0.02 s frames, so every frame holds one
// fixed step. Values can be put in the store before the level scene loads;
// every sound clip the game plays is recorded. The ads service is started,
// so the level's banner is up. The constructor runs the level's first frame.
#pragma once

#include "app/context.h"
#include "app/runtime.h"
#include "engine/audio/device.h"
#include "engine/platform/ads.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "tests/support/scene_path.h"
#include "tests/support/temp_dir.h"

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace shop_test {

constexpr float kDt = 0.02f;

struct ShopGame {
    std::unique_ptr<test_support::TempDir> own_dir;  // the store's folder unless one is given
    app::Context ctx;
    std::unique_ptr<app::Runtime> rt;
    std::vector<std::string> played;  // clip names, in play order
    ss::ScriptedInput input;          // the pointer, frame by frame

    // Starts the game; `values` go into the store first (before the level
    // scene loads). The store lives in `save_dir`, or in a folder of its own.
    explicit ShopGame(const std::map<std::string, int>& values = {}, const std::string& save_dir = "") {
        ctx.assets = std::string(SLIDESTACK_SOURCE_DIR) + "/assets";
        if (save_dir.empty()) own_dir = std::make_unique<test_support::TempDir>("slidestack-shop");
        ctx.save_dir = save_dir.empty() ? own_dir->path() : save_dir;
        rt = app::make_runtime(ctx, {kDt, true});
        engine().set_input_source(&input);
        for (const auto& [k, v] : values) store().set_int(k, v);
        if (auto* audio = engine().service<ss::AudioDevice>())
            audio->on_play = [this](const ss::PlayEvent& ev) { played.push_back(ev.clip); };
        // The ads service starts as the start-up scene starts it, so the
        // level's banner is up and the shops sit above it, as a player sees them.
        if (ss::Ads* ads = engine().service<ss::Ads>()) ads->initialise();
        engine().load_scene_now("Levels");
        frames(1);  // the level start: every first frame of the scene
    }

    ss::Engine& engine() { return app::engine_of(*rt); }
    ss::Store& store() { return *engine().service<ss::Store>(); }
    int get(const std::string& key) { return store().get_int(key); }
    void frames(int n = 1) { engine().frames(n, kDt); }
    // The scene object at `path` ("Root/child/..."), active or not.
    ss::ObjectRef find(const std::string& path) { return test_support::find_path(engine(), path); }
    // Runs a button method of a component as its button does (the list of
    // played clips starts again).
    void press(ss::Component& c, const char* method, std::optional<int> arg = std::nullopt) {
        played.clear();
        engine().invoke(c, method, arg);
    }
    // A finger's tap at a screen point (pixels, y up): down on the next
    // frame, up on the one after; runs both frames.
    void tap(ss::vec2 at) {
        const uint64_t f = engine().time().frame;
        input.press(f + 1, at);
        input.release(f + 2, at);
        frames(2);
    }
    // Opens a shop panel ("Canvas/SkinsPanel", "Canvas/MapsPanel") with its
    // button on the swipe hint, as a player does, and runs its first frame
    // (with one fixed step); returns the shop component.
    template <class Shop>
    Shop& open(const std::string& panel) {
        const std::string button = panel == "Canvas/MapsPanel" ? "Canvas/Swipe/Themes" : "Canvas/Swipe/Skins";
        if (!ss::ui::press(engine(), find(button))) throw std::runtime_error("the button " + button + " did not answer");
        if (!find(panel).active_self()) throw std::runtime_error(button + " did not open " + panel);
        frames(1);
        Shop* s = find(panel).get<Shop>().get();
        played.clear();
        return *s;
    }
};

}  // namespace shop_test
