// The game's flow through real scenes and frames: start-up and loading, the
// level label, restart with its cover carried across the reload, retry with
// and without an interstitial, the next level, and every button of every
// panel leading somewhere valid.
#include "game/progress/game_manager.h"
#include "game/screens/ingame_screens.h"
#include "game/screens/ads_overlay.h"
#include "game/screens/loading.h"
#include "game/screens/scene_transition.h"
#include "game/screens/ui_manager.h"
#include "game/feedback/sound_manager.h"
#include "tests/screens/screens_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using screens_test::Game;
using game::GameManager;

namespace {

// Starts the game as a player does: the start-up scene, until the level runs.
void start(Game& g) { g.start(0); }

// The level scene is whole and running: one manager, one screen controller,
// one sound manager and one overlay, and the boundary caught nothing.
void expect_valid(Game& g, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(g.engine.active_scene().name, "Levels");
    EXPECT_TRUE(GameManager::instance.alive());
    EXPECT_EQ(g.engine.find_components<game::ManageUi>().size(), 1u);
    EXPECT_EQ(g.engine.find_components<game::SoundManager>().size(), 1u);
    EXPECT_EQ(g.engine.find_components<game::AdsOverlay>().size(), 1u);
    EXPECT_EQ(g.engine.errors_caught(), 0u) << g.engine.last_error();
}

}  // namespace

TEST(StartUp, LoadingShowsTheLoadsProgressThenTheLevelStarts) {
    Game g;
    g.engine.load_scene_now("Loading");
    ASSERT_EQ(g.engine.scene_error(), "");
    ss::Ref<ss::ui::Slider> bar = g.at("LoadingCanvas/Bar").get<ss::ui::Slider>();
    ss::Ref<ss::ui::Label> label = g.at("LoadingCanvas/Percent").get<ss::ui::Label>();
    const ss::Handle sound = game::SoundManager::instance.handle();
    ASSERT_FALSE(sound.empty()) << "the sound manager is there from the first scene";
    EXPECT_TRUE(g.ads.initialised()) << "init starts the ads service when it is created";

    // What the loading screen shows at the end of each frame, before a scene switch.
    std::vector<std::pair<float, std::string>> seen;
    g.engine.on_phase = [&](ss::Phase p) {
        if (p == ss::Phase::EndOfFrame && bar.alive()) seen.push_back({bar->value, label->text});
    };
    g.frames(1);
    EXPECT_TRUE(g.ads.banner()) << "init asks for the banner on its first frame";
    g.frames(4);
    g.engine.on_phase = nullptr;
    // The load reports 0.45 after its first step, half of the 0.9 that means
    // ready, and 0.9 after the second; the third frame switches.
    using Seen = std::vector<std::pair<float, std::string>>;
    EXPECT_EQ(seen, (Seen{{0.0f, "0%"}, {0.5f, "50%"}, {1.0f, "100%"}}));
    EXPECT_EQ(g.engine.active_scene().name, "Levels") << "activation was allowed: the level replaces the loading screen";
    EXPECT_EQ(game::SoundManager::instance.handle(), sound) << "the first sound manager is kept";
    EXPECT_EQ(g.component<ss::ui::Label>("Canvas/TopBar/Level").text, "Level 1");
    EXPECT_EQ(game::general_number(0.45f / 0.9f * 100.0f), "50");
    EXPECT_EQ(game::general_number(100.0f / 3.0f), "33.33333");
    expect_valid(g, "after start-up");
}

TEST(StartUp, AFailedLoadEndsTheLoadingRoutine) {
    // A scene list whose level scene cannot be built.
    test_support::TempDir assets("slidestack-bad-levels");
    const std::filesystem::path a = assets.path();
    std::filesystem::create_directories(a / "layouts");
    std::ofstream(a / "layouts/levels.json") << R"({"objects": [{"components": [{"class": "NoSuchClass"}]}]})";
    std::ofstream(a / "scenes.json") << R"({"scenes": [{"name": "Loading", "layout": ")" << screens_test::kAssets
                                     << R"(/layouts/screens/start_up.json"}, {"name": "Levels", "layout": "layouts/levels.json"}]})";
    Game g(true, (a / "scenes.json").string());
    g.engine.load_scene_now("Loading");
    ASSERT_EQ(g.engine.scene_error(), "");
    g.frames(10);
    EXPECT_EQ(g.engine.active_scene().name, "Loading") << "the loading screen stays";
    EXPECT_EQ(g.engine.routine_count(), 0u) << "no routine polls a failed load for ever";
    EXPECT_EQ(g.engine.errors_caught(), 1u);
    EXPECT_NE(g.engine.last_error().find("NoSuchClass"), std::string::npos) << g.engine.last_error();
}

TEST(StartUp, LoadGameFillsItsBarThenHidesItsPanel) {
    ss::Engine e(screens_test::fixed_frames());
    ss::ui::register_ui_components(e.registry());
    game::register_all(e.registry());
    struct Case { float start; float rate; int frames_until_hidden; };
    // From empty at the default 0.5 per second: 2 s (100 frames of 0.02 s
    // add up to a hair under 1 in floats, so the 101st reaches the top).
    // Already full: its first frame.
    for (const Case c : {Case{0.0f, 0.5f, 101}, Case{1.0f, 0.5f, 1}, Case{0.5f, 2.5f, 10}}) {
        SCOPED_TRACE("start " + std::to_string(c.start));
        ss::ObjectRef panel = e.create_object("Panel");
        ss::ObjectRef bar = e.create_object("Bar", panel);
        bar.add<ss::ui::Slider>()->value = c.start;
        bar.add<game::Load_game>()->speedFill = c.rate;
        e.frames(c.frames_until_hidden - 1, screens_test::kDt);
        EXPECT_TRUE(panel.active_self());
        e.frames(1, screens_test::kDt);
        EXPECT_FALSE(panel.active_self());
        EXPECT_EQ(bar.get<ss::ui::Slider>()->value, 1.0f) << "ends exactly at the maximum";
        e.destroy(panel);
    }
    EXPECT_EQ(e.errors_caught(), 0u) << e.last_error();
}

TEST(LevelLabel, ShowsTheStoredLevelPlusOne) {
    for (const auto& [stored, text] : std::vector<std::pair<int, std::string>>{{0, "Level 1"}, {4, "Level 5"}, {41, "Level 42"}}) {
        Game g;
        g.store.set_int("level", stored);
        g.engine.load_scene_now("Levels");
        g.frames(2);
        EXPECT_EQ(g.component<ss::ui::Label>("Canvas/TopBar/Level").text, text);
    }
    EXPECT_EQ(game::level_label(2147483647), "Level 2147483648") << "no overflow at the limit";
}

TEST(LevelLabel, TheFirstUiManagerKeepsItsPlace) {
    Game g;
    g.engine.load_scene_now("Levels");
    g.frames(1);
    const ss::Handle first = game::UiManager::instance.handle();
    ASSERT_FALSE(first.empty());
    g.engine.instantiate(g.at("Canvas"));  // a second controller while the first is live
    g.frames(1);
    EXPECT_EQ(game::UiManager::instance.handle(), first);
}

TEST(Restart, TheCoverIsCarriedAcrossTheReloadAndThenLeaves) {
    Game g;
    start(g);
    const ss::Handle first_level = GameManager::instance.handle();
    ss::ObjectRef cover = g.at("Canvas/Scale");
    g.engine.invoke(g.component<game::ManageUi>("Canvas"), "BTN_Restart");
    EXPECT_TRUE(cover.active_self());
    EXPECT_TRUE(cover.parent().empty()) << "moved to the top of the scene, the only place a kept object can be";
    g.frames(44);  // 0.88 s: not yet
    EXPECT_EQ(GameManager::instance.handle(), first_level);
    g.frames(2);
    ASSERT_NE(GameManager::instance.handle(), first_level) << "reloaded after 0.9 s";
    EXPECT_TRUE(cover.alive()) << "the cover outlives the reload";
    EXPECT_TRUE(cover.active_self());
    EXPECT_FALSE(g.at("Canvas/Scale").active_self()) << "the new level has its own, hidden";
    EXPECT_EQ(g.engine.find_components<game::ManageUi>().size(), 1u);
    g.frames(5);
    EXPECT_TRUE(cover.get<game::SceneTransition>()->leaving());
    g.seconds(0.6f);
    EXPECT_FALSE(cover.alive()) << "it shrinks away and is removed";
    expect_valid(g, "after restart");
}

TEST(Restart, TheCoverLeavesEvenWhenNoNewLevelComes) {
    Game g;
    start(g);
    ss::ObjectRef cover = g.at("Canvas/Scale");
    // The reload goes to a scene index the list does not have: no new level.
    g.engine.set_scene_list({{0, "Nothing", ""}});
    g.engine.invoke(g.component<game::ManageUi>("Canvas"), "BTN_Restart");
    g.seconds(3.6f);
    EXPECT_FALSE(cover.alive()) << "the cover does not stay over the game";
    EXPECT_TRUE(GameManager::instance.alive());
}

TEST(Retry, ReloadsWithOrWithoutAnInterstitial) {
    for (bool available : {true, false}) {
        SCOPED_TRACE(available ? "ads on" : "ads off");
        Game g(available);
        start(g);
        const ss::Handle first_level = GameManager::instance.handle();
        int clicks = 0;
        g.audio.on_play = [&](const ss::PlayEvent& p) { clicks += p.clip == "button"; };
        g.engine.invoke(g.component<game::UiManager>("Canvas"), "btn_retry");
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(g.ads.count(ss::AdCall::Kind::Interstitial), 1);
        g.frames(1);
        EXPECT_NE(GameManager::instance.handle(), first_level) << "the level starts again";
        EXPECT_EQ(g.ads.card().has_value(), available);
        g.frames(2);
        EXPECT_EQ(g.shown("AdsOverlay/Interstitial"), available) << "the overlay draws the card over the new level";
        expect_valid(g, "after retry");
    }
}

TEST(NextLevel, TheWinPanelsButtonStartsTheNextLevelOnce) {
    Game g;
    start(g);
    // The reward screen's next button: the level changes 2.2 s after the press.
    ss::ObjectRef next = g.at("Canvas/WinPanel/Reward/Buttons/Next");
    auto& button = *next.get<ss::ui::Button>().get();
    EXPECT_TRUE(button.click());
    EXPECT_TRUE(button.click()) << "a second tap in the same frame";
    g.seconds(2.3f);
    EXPECT_EQ(g.store.get_int("level"), 1) << "one level further, not two";
    EXPECT_EQ(g.component<ss::ui::Label>("Canvas/TopBar/Level").text, "Level 2");
    // BTN_Next would load the scene after the level scene, which the list lacks: nothing changes.
    const ss::Handle level = GameManager::instance.handle();
    g.engine.invoke(g.component<game::ManageUi>("Canvas"), "BTN_Next");
    g.frames(2);
    EXPECT_EQ(GameManager::instance.handle(), level);
    expect_valid(g, "after next");
}

TEST(Buttons, EveryButtonOfEveryPanelLeavesAValidGame) {
    Game probe;
    start(probe);
    std::vector<std::string> paths;
    for (ss::ObjectRef b : probe.buttons()) paths.push_back(Game::path_of(b));
    ASSERT_GE(paths.size(), 12u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Game g;
        start(g);
        g.ads.show_interstitial(ss::AdMoment::LevelEnd);  // so that the card's close button has a card to close
        g.seconds(2.0f);
        ss::ObjectRef b = g.at(path);
        ASSERT_FALSE(b.empty());
        // Open the panel that holds it, as the player would have.
        for (ss::ObjectRef o = b; !o.empty(); o = o.parent()) o.set_active(true);
        g.frames(1);
        EXPECT_TRUE(b.get<ss::ui::Button>()->click()) << "the button reaches its method";
        g.seconds(2.0f);
        expect_valid(g, "after pressing " + path);
    }
}

TEST(Panels, SettingsScaleInEachTimeTheyOpen) {
    Game g;
    start(g);
    auto& ui = g.component<game::ManageUi>("Canvas");
    ss::ObjectRef card = g.at("Canvas/Settings/Card");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        g.engine.invoke(ui, "BTN_Setting");
        g.frames(1);
        EXPECT_LT(card.local_scale().x, 0.7f) << "it starts small";
        g.seconds(0.3f);
        EXPECT_FLOAT_EQ(card.local_scale().x, 1.0f);
        g.engine.invoke(ui, "BTN_home");
        g.frames(3);
    }
    expect_valid(g, "after the settings");
}

TEST(AdsOverlay, ShowsTheRewardedCountdownAndSkipReportsNotCompleted) {
    Game g;
    start(g);
    std::vector<bool> answers;
    g.ads.show_rewarded_video([&](bool completed, const std::string&) { answers.push_back(completed); });
    g.frames(2);
    EXPECT_TRUE(g.shown("AdsOverlay/Rewarded"));
    EXPECT_EQ(g.component<ss::ui::Label>("AdsOverlay/Rewarded/Card/Countdown").text, "Reward in 5 s");
    g.seconds(2.0f);
    EXPECT_EQ(g.component<ss::ui::Label>("AdsOverlay/Rewarded/Card/Countdown").text, "Reward in 3 s");
    EXPECT_NEAR(g.component<ss::ui::Slider>("AdsOverlay/Rewarded/Card/Progress").value, 0.4f, 0.02f);
    // The card's backdrop takes the pointer: a drag over it is no swipe.
    const ss::vec2 centre = g.ui->screen_centre(g.at("AdsOverlay/Rewarded/Card"));
    EXPECT_EQ(g.ui->hit(centre), g.at("AdsOverlay/Rewarded")) << "the backdrop is what a press lands on";
    EXPECT_TRUE(ss::ui::press(g.engine, g.at("AdsOverlay/Rewarded/Card/Skip")));
    g.frames(2);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(g.shown("AdsOverlay/Rewarded"));
    expect_valid(g, "after a skipped video");
}

TEST(AdsOverlay, BannerSitsAtTheBottomOfTheSafeAreaAndTheInterstitialClosesAfterAMoment) {
    Game g;
    g.ui->set_safe_area({0.0f, 0.0f, 30.0f, 40.0f});  // a notch above, a home bar below
    start(g);
    ASSERT_TRUE(g.shown("AdsOverlay/Banner"));
    const auto corners = g.ui->screen_corners(g.at("AdsOverlay/Banner"));
    EXPECT_NEAR(corners[0].y, 40.0f, 0.5f) << "bottom edge on the safe area's bottom";
    EXPECT_NEAR(corners[0].x, 0.0f, 0.5f);
    EXPECT_NEAR(corners[1].x, 540.0f, 0.5f) << "as wide as the screen";
    // 150 reference units, the canvas scaled to fit the 890 pixels left of 960.
    EXPECT_NEAR(corners[2].y - corners[0].y, 150.0f * std::min(540.0f / 1080.0f, 890.0f / 1920.0f), 0.5f);

    g.ads.show_interstitial(ss::AdMoment::LevelEnd);
    g.frames(2);
    ss::ObjectRef close = g.at("AdsOverlay/Interstitial/Card/Close");
    EXPECT_TRUE(g.shown("AdsOverlay/Interstitial"));
    EXPECT_EQ(g.component<ss::ui::Label>("AdsOverlay/Interstitial/Card/Close/Text").text, "Close in 2");
    EXPECT_FALSE(ss::ui::press(g.engine, close)) << "not yet";
    g.seconds(1.5f);
    EXPECT_EQ(g.component<ss::ui::Label>("AdsOverlay/Interstitial/Card/Close/Text").text, "Close  X");
    EXPECT_TRUE(ss::ui::press(g.engine, close));
    g.frames(2);
    EXPECT_FALSE(g.shown("AdsOverlay/Interstitial"));
    EXPECT_TRUE(g.shown("AdsOverlay/Banner")) << "the banner stays";
    expect_valid(g, "after the interstitial");
}
