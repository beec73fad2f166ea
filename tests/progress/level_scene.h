// A small game for the progress tests, from app::make_runtime: a real store
// in a temporary folder left as found (no first-run initialisation), the
// recording ads service, no audio device, and a scene loader that builds
// the level scene in code (a GameManager whose LevelsContenu holds
// level templates), so that the debug keys do real scene reloads.
#pragma once

#include "app/context.h"
#include "app/runtime.h"
#include "engine/core/engine.h"
#include "engine/platform/ads.h"
#include "engine/store/store.h"
#include "game/progress/game_manager.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

// For tests that want a bare engine with the progress classes only.
namespace game { void register_progress(ss::Registry& r); }

namespace progress_test {

class TempDir : public test_support::TempDir {
public:
    TempDir() : test_support::TempDir("slidestack-progress") {}
};

// Scenes: 0 "Loading", 1 "Levels" (with GameManager), 2 "Shop", 3 "Extra".
class LevelSceneLoader : public ss::SceneLoader {
public:
    std::vector<ss::TemplateRef> levels;
    bool with_manager = true;
    int builds = 0;

    std::unique_ptr<ss::ScenePreparation> prepare(ss::Engine&, const ss::SceneInfo& info) override {
        return std::make_unique<Prep>(*this, info);
    }

private:
    struct Prep : ss::ScenePreparation {
        Prep(LevelSceneLoader& l, ss::SceneInfo i) : loader(l), info(std::move(i)) {}
        float step() override { return 1.0f; }
        void build(ss::Engine& e) override {
            ++loader.builds;
            ss::ObjectRef o = e.create_object(info.name == "Levels" ? "GameManager" : info.name);
            if (info.name != "Levels" || !loader.with_manager) return;
            auto gm = std::make_unique<game::GameManager>();
            gm->LevelsContenu = loader.levels;
            e.add_component(o, std::move(gm));
        }
        LevelSceneLoader& loader;
        ss::SceneInfo info;
    };
};

struct Game {
    TempDir dir;
    LevelSceneLoader loader;
    ss::ScriptedInput input;
    std::unique_ptr<app::Runtime> rt = make(dir.path());
    ss::Engine& engine = rt->engine;
    ss::Store& store = *rt->store;
    ss::RecordingAds& ads = *rt->recorded_ads;

    explicit Game(int level_count = 3) {
        engine.set_input_source(&input);
        engine.set_scene_list({{0, "Loading", ""}, {1, "Levels", ""}, {2, "Shop", ""}, {3, "Extra", ""}});
        engine.set_scene_loader(&loader);
        for (int i = 0; i < level_count; ++i) {
            ss::ObjectRef t = engine.create_template("Level" + std::to_string(i));
            engine.create_object("Maze", t);
            loader.levels.push_back(engine.as_template(t));
        }
    }
    static std::unique_ptr<app::Runtime> make(const std::string& save_dir) {
        app::Context ctx;
        ctx.assets = std::string(SLIDESTACK_SOURCE_DIR) + "/assets";
        ctx.save_dir = save_dir;
        app::RuntimeOptions opt;
        opt.sound = false;
        opt.first_run = false;
        opt.recording_ads = true;
        opt.layouts = false;
        return app::make_runtime(ctx, opt);
    }

    void frames(int n) { engine.frames(n, 0.02f); }
    // Names of the placed levels among the scene's root objects.
    std::vector<std::string> placed_levels() {
        std::vector<std::string> out;
        for (ss::ObjectRef r : engine.roots())
            if (r.name().rfind("Level", 0) == 0) out.push_back(r.name());
        return out;
    }
    game::GameManager& manager() { return *game::GameManager::instance; }
};

}  // namespace progress_test
