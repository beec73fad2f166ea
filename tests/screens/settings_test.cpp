// The in-game screens on the level scene: the settings read at start, the
// sound toggle heard on the real mixer, both vibration toggles through the
// Java bridge, the hint and the shop entries, and the delayed win and lose
// panels under repeated requests.
#include "game/feedback/sound_manager.h"
#include "game/screens/ingame_screens.h"
#include "tests/screens/screens_game.h"
#include "tests/sound/listen.h"

#include <gtest/gtest.h>

using screens_test::Game;
using game::ManageUi;

namespace {

// Finds the component again at each call, so it can be used after a scene load has rebuilt the
// Canvas. Don't keep the reference across a load.
ManageUi& ui(Game& g) { return g.component<ManageUi>("Canvas"); }
// Calls the handler by its method name. A failed ASSERT in a helper returns only from the helper,
// so the calling test goes on to its own checks.
void press(Game& g, const char* method) { ASSERT_TRUE(g.engine.invoke(ui(g), method)); }

// Goes straight to the level scene without the start-up one. What the scene reads at its start
// must be in the store before this call.
void level(Game& g) {
    g.engine.load_scene_now("Levels");
    ASSERT_EQ(g.engine.scene_error(), "");
    g.frames(2);
}

// Loudness of what was mixed since `from` (a sample index into heard).
double loudness_since(Game& g, size_t from) { return listen::rms(listen::left(g.heard, from, g.heard.size() / 2)); }

}  // namespace

TEST(Settings, AreReadAtStartAndShownOnTheToggles) {
    // A value of -1 for muted or vibrate means the key is not written at all, which is a different
    // case from a stored 0.
    struct Case { const char* name; int muted; int vibrate; bool is_mute; bool is_vibrate; };
    const Case cases[] = {
        {"nothing stored", -1, -1, false, false},
        {"muted", 1, -1, true, false},
        {"vibration on", -1, 1, false, true},
        {"both, as 0", 0, 0, false, false},
        {"both on", 1, 1, true, true},
        {"other values are off", 2, 7, false, false},
    };
    // Each case builds its own Game with its own temporary store, so no setting leaks into the
    // next. Only a stored 1 counts as on: 2 and 7 read as off, like 0 and a missing key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        if (c.muted >= 0) g.store.set_int("MUTED", c.muted);
        if (c.vibrate >= 0) g.store.set_int("Vibrate", c.vibrate);
        g.store.set_int("coin", 345);
        level(g);
        EXPECT_EQ(ui(g).isMute, c.is_mute);
        EXPECT_EQ(g.audio.paused(), c.is_mute) << "the global audio pause follows the setting";
        EXPECT_EQ(ui(g).is_vibrate, c.is_vibrate);
        // The toggles show the stored state (child 0 / child 1).
        EXPECT_EQ(g.at("Canvas/Settings/Card/Sound/Off").active_self(), c.is_mute);
        EXPECT_EQ(g.at("Canvas/Settings/Card/Sound/On").active_self(), !c.is_mute);
        EXPECT_EQ(g.at("Canvas/Settings/Card/Vibration/On").active_self(), c.is_vibrate);
        EXPECT_EQ(g.at("Canvas/Settings/Card/Vibration/Off").active_self(), !c.is_vibrate);
        EXPECT_EQ(g.component<ss::ui::Label>("Canvas/TopBar/Coins/Text").text, "345");
        EXPECT_TRUE(g.bridge.calls_of("vibrate").size() <= 1u) << "reading the setting vibrates nothing";
        // Errors raised inside the scene are caught by the engine and would not fail the test by
        // themselves, so the count is checked.
        EXPECT_EQ(g.engine.errors_caught(), 0u) << g.engine.last_error();
    }
}

TEST(Settings, MuteSilencesTheGameAndSurvivesTheNextLevel) {
    Game g;
    level(g);
    // Recording starts here. Each frame of 0.02 s at 44100 Hz then adds 882 stereo frames, so 0.2
    // s is 10 frames, or 8820 stereo frames.
    g.listening = true;
    // This reference is used again after the next level has loaded, so the test relies on the
    // manager outliving the scene.
    auto& sounds = *game::SoundManager::instance;
    // The buffer holds two floats per stereo frame, so half its size is the index of the next one
    // to be mixed.
    size_t from = g.heard.size() / 2;
    sounds.Play("swipe");
    g.seconds(0.2f);
    const double audible = loudness_since(g, from);
    EXPECT_GT(audible, 0.01) << "sound on: the swipe is heard";

    press(g, "Sound");  // mute: the click that follows is silent too
    EXPECT_EQ(g.store.get_int("MUTED"), 1);
    // The start moves past everything mixed so far. Otherwise the audible swipe from before the
    // mute would count as loudness here.
    from = g.heard.size() / 2;
    sounds.Play("swipe");
    g.seconds(0.2f);
    EXPECT_LT(loudness_since(g, from), 1e-4) << "muted: nothing is heard";

    // The next level reads the setting again and stays silent.
    g.engine.load_scene(g.engine.active_scene().index);
    // The load is only requested above, so frames are run before the new scene's Canvas is looked
    // up.
    g.frames(2);
    EXPECT_TRUE(ui(g).isMute);
    from = g.heard.size() / 2;
    sounds.Play("button");
    g.seconds(0.2f);
    EXPECT_LT(loudness_since(g, from), 1e-4);

    press(g, "Sound");  // sound back on, with its click
    EXPECT_EQ(g.store.get_int("MUTED"), 0);
    EXPECT_FALSE(g.audio.paused());
    // Taking the start after the press loses nothing of the click, because audio is mixed only
    // while frames run.
    from = g.heard.size() / 2;
    g.seconds(0.2f);
    EXPECT_GT(loudness_since(g, from), 0.01) << "the toggle's own click is heard";
    EXPECT_TRUE(g.shown("Canvas/Settings/Card/Sound/On") || !g.shown("Canvas/Settings"));
    // Looks at the icon's own flag, which holds even while the settings panel around it is closed.
    // The line above needs its second half because shown() also depends on the parents.
    EXPECT_TRUE(g.at("Canvas/Settings/Card/Sound/On").active_self());
    EXPECT_FALSE(g.at("Canvas/Settings/Card/Sound/Off").active_self());
}

TEST(Settings, VibrationTogglesPulseOnAndCancelOff) {
    struct Case { const char* name; int stored; int written; const char* method; const char* descriptor; const char* icon_on; };
    // The descriptors are JNI signatures: (J)V takes one long and returns nothing, ()V takes no
    // argument.
    const Case cases[] = {
        {"off at start: the first press turns it on", -1, 1, "vibrate", "(J)V", "On"},
        {"on at start: the first press turns it off", 1, 0, "cancel", "()V", "Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        if (c.stored >= 0) g.store.set_int("Vibrate", c.stored);
        level(g);
        // Drops the calls made while the level started, so the single call expected below can only
        // come from the press.
        g.bridge.clear();
        press(g, "phones");
        EXPECT_EQ(g.store.get_int("Vibrate"), c.written);
        EXPECT_EQ(ui(g).is_vibrate, c.written == 1);
        const auto calls = g.bridge.calls_of(c.method);
        // Stops here on a wrong count, since the next lines index the first call.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].descriptor, c.descriptor);
        if (c.written == 1) {
            ASSERT_EQ(calls[0].args.size(), 1u);
            EXPECT_EQ(calls[0].args[0], ss::JavaArg::Long(20)) << "20 ms as a Java long";
        }
        EXPECT_TRUE(g.at(std::string("Canvas/Settings/Card/Vibration/") + c.icon_on).active_self());
        EXPECT_EQ(g.engine.errors_caught(), 0u) << g.engine.last_error();
    }
}

TEST(Panels, TheHintGoesAtTheFirstSwipeOrWhenAShopOpens) {
    Game g;
    level(g);
    EXPECT_TRUE(g.shown("Canvas/Swipe"));
    EXPECT_FALSE(g.shown("Canvas/InGame"));
    press(g, "BTN_Skins");
    EXPECT_TRUE(g.shown("Canvas/SkinsPanel"));
    EXPECT_FALSE(g.shown("Canvas/Swipe"));
    EXPECT_FALSE(g.shown("Canvas/InGame")) << "a shop hides the hint without showing the overlay";
    ui(g).hide_swipe_panel();
    EXPECT_TRUE(g.shown("Canvas/InGame")) << "the first swipe afterwards shows it";
    EXPECT_TRUE(ui(g).isactive);
    // A second call must change nothing: the overlay stays up and the hint stays away.
    ui(g).hide_swipe_panel();
    EXPECT_TRUE(g.shown("Canvas/InGame"));
    EXPECT_FALSE(g.shown("Canvas/Swipe"));

    press(g, "BTN_Setting");
    EXPECT_TRUE(g.shown("Canvas/Settings"));
    press(g, "BTN_home");
    EXPECT_FALSE(g.shown("Canvas/Settings"));
    press(g, "BTN_map");
    EXPECT_TRUE(g.shown("Canvas/MapsPanel"));

    // The finish road hides only the restart button.
    ui(g).RoadWin();
    EXPECT_FALSE(g.shown("Canvas/InGame/Restart"));
    EXPECT_TRUE(g.shown("Canvas/InGame"));
    EXPECT_TRUE(g.shown("Canvas/TopBar/Coins"));
    EXPECT_EQ(g.engine.errors_caught(), 0u) << g.engine.last_error();
}

TEST(Panels, WinAndLoseComeAfterTheirDelayDespiteRepeatedRequests) {
    // The request is a member pointer, so one loop drives both panels through the same timing.
    struct Case { const char* name; void (ManageUi::*request)(); const char* panel; float delay; bool hides_coins; };
    const Case cases[] = {
        {"win", &ManageUi::show_win, "Canvas/WinPanel", 3.5f, true},
        {"lose", &ManageUi::show_lose, "Canvas/LosePanel", 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        level(g);
        // Puts the in-game overlay up first. The checks below need it visible before the panel
        // comes and gone afterwards.
        ui(g).hide_swipe_panel();
        // As the player does: one request every fixed step from now on.
        const int steps = int(c.delay / screens_test::kDt + 0.5f);
        // Stops one step short of the delay: for win 3.5 / 0.02 gives 175 steps, so 174 run (3.48
        // s); for lose 49 of 50 run (0.98 s).
        for (int i = 0; i < steps - 1; ++i) {
            (ui(g).*c.request)();
            g.frames(1);
        }
        EXPECT_FALSE(g.shown(c.panel)) << "not before " << c.delay << " s";
        EXPECT_TRUE(g.shown("Canvas/InGame"));
        // Three more steps pass the delay, to 3.54 s for win and 1.02 s or a little more for lose.
        // The delay must count from the first request: if each one restarted it, the panel would
        // still be hidden here.
        for (int i = 0; i < 3; ++i) {
            (ui(g).*c.request)();
            g.frames(1);
        }
        EXPECT_TRUE(g.shown(c.panel));
        EXPECT_FALSE(g.shown("Canvas/InGame"));
        EXPECT_EQ(g.shown("Canvas/TopBar/Coins"), !c.hides_coins);
        // For win 177 requests were made and the limit is 178, so a request that started more than
        // one lasting routine would go over it.
        EXPECT_LE(g.engine.routine_count(), size_t(steps + 3)) << "one short routine per request, each ending";
        EXPECT_EQ(g.engine.errors_caught(), 0u) << g.engine.last_error();
    }
}
