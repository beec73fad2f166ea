// The real game for the reward tests: the runtime the executable builds
// (store in a temporary folder, audio on the null driver, the simulated ads
// service, the shipped assets and level scene), in fixed 0.02 s frames, with
// a scripted input source. Values can be put in the store before the level
// scene loads; every sound clip the game plays is recorded.
//
// show_reward(score) books a win as the finish does (the level's coins added
// to "coin", "scorecoin" = the coins, the player's scorescoins) and shows
// the win panel, whose reward screen then runs its first frame.
#pragma once

#include "app/context.h"
#include "app/runtime.h"
#include "engine/audio/device.h"
#include "engine/core/input.h"
#include "engine/platform/simulated_ads.h"
#include "engine/store/store.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "game/play/player_control.h"
#include "game/progress/game_manager.h"
#include "tests/support/scene_path.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rewards_test {

constexpr float kDt = 0.02f;
inline const std::string kAssets = std::string(SLIDESTACK_SOURCE_DIR) + "/assets";

struct RewardGame {
    test_support::TempDir dir{"slidestack-rewards"};
    app::Context ctx;
    std::unique_ptr<app::Runtime> rt;
    ss::ScriptedInput input;
    std::vector<std::string> played;  // clip names, in play order

    explicit RewardGame(const std::map<std::string, int>& values = {}, bool ads_on = true) {
        ctx.assets = kAssets;
        ctx.save_dir = dir.path();
        ctx.ads = ads_on;
        ctx.ads_interval = 0.0f;  // a card at every request: the pace has tests of its own
        ctx.ads_after_levels = 0;
        rt = app::make_runtime(ctx, {kDt, true});
        for (const auto& [k, v] : values) store().set_int(k, v);
        engine().set_input_source(&input);
        if (auto* audio = engine().service<ss::AudioDevice>())
            audio->on_play = [this](const ss::PlayEvent& ev) { played.push_back(ev.clip); };
        // The start-up scene starts the ads service; the level scene is loaded directly here.
        ads().initialise();
        engine().load_scene_now("Levels");
        frames(1);
    }

    ss::Engine& engine() { return app::engine_of(*rt); }
    ss::Store& store() { return *engine().service<ss::Store>(); }
    ss::SimulatedAds& ads() { return *dynamic_cast<ss::SimulatedAds*>(engine().service<ss::Ads>()); }
    game::GameManager& gm() { return *game::GameManager::instance; }
    void frames(int n = 1) { engine().frames(n, kDt); }
    void seconds(float s) { frames(int(s / kDt + 0.5f)); }
    int played_count(const std::string& clip) const { return int(std::count(played.begin(), played.end(), clip)); }

    // The scene object at `path` ("Root/child/..."), active or not.
    ss::ObjectRef find(const std::string& path) { return test_support::find_path(engine(), path); }
    template <class T> T& component(const std::string& path) { return *find(path).get<T>().get(); }
    std::string text(const std::string& path) { return component<ss::ui::Label>(path).text; }
    bool shown(const std::string& path) { return find(path).active_in_hierarchy(); }
    // Presses a button as a click does; false when it is hidden or has no method.
    bool press(const std::string& path) { return ss::ui::press(engine(), find(path)); }

    // Books a won level with `score` coins as the finish does and shows the
    // win panel; the reward screen's first frame runs.
    void show_reward(float score) {
        store().set_int("coin", store().get_int("coin") + int(score));
        store().set_float("scorecoin", score);
        game::PlayerControl::instance->scorescoins = score;
        // What the first swipe and the win routine of the screens do to the panels.
        find("Canvas/Swipe").set_active(false);
        find("Canvas/InGame").set_active(false);
        find("Canvas/TopBar/Coins").set_active(false);
        find("Canvas/WinPanel").set_active(true);
        frames(1);
    }
};

inline const std::string kScreen = "Canvas/WinPanel/Reward";

}  // namespace rewards_test
