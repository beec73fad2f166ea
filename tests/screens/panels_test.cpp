// The panels as a player meets them: with the banner up no control lies under
// it and a press on the banner reaches nothing; Escape (a phone's back
// button) closes what is on top, and on the bare level opens the settings,
// drawn over every panel; vibration off means no pulse at a level start; the
// player's own restart is not worded as a loss.
#include "game/progress/game_manager.h"
#include "game/screens/ingame_screens.h"
#include "tests/screens/screens_game.h"

#include <gtest/gtest.h>

#include <functional>

using screens_test::Game;
using game::GameManager;

namespace {

// The game as a player starts it: the start-up scene asks for the banner.
void start(Game& g) { g.start(); }

// Looked up afresh on each call: a restart or a shop's back reloads the level and replaces this
// component, so a reference kept across a reload would dangle.
game::ManageUi& ui(Game& g) { return g.component<game::ManageUi>("Canvas"); }

// Every Button under `panel`, active or not.
std::vector<ss::ObjectRef> buttons_under(ss::ObjectRef panel) {
    std::vector<ss::ObjectRef> out;
    // Depth first, parent before children, and `panel` itself is tested too. It is a std::function
    // because the lambda has to call itself.
    std::function<void(ss::ObjectRef)> walk = [&](ss::ObjectRef o) {
        if (o.get<ss::ui::Button>().alive()) out.push_back(o);
        for (int i = 0; i < o.child_count(); ++i) walk(o.child(i));
    };
    walk(panel);
    return out;
}

// Shows `o` and every hidden object above it; returns what it showed.
std::vector<ss::ObjectRef> show_up_to(ss::ObjectRef o) {
    // Only the objects that were hidden are recorded, so a caller can hide exactly these again and
    // leave alone what was already active.
    std::vector<ss::ObjectRef> shown;
    for (ss::ObjectRef q = o; !q.empty(); q = q.parent())
        if (!q.active_self()) {
            q.set_active(true);
            shown.push_back(q);
        }
    return shown;
}

// Input is queued by frame number, ahead of the frames that read it. From frame 100 the press
// lands in 101 and the release in 103; running four frames ends at 104, one past the release, so
// the effect of the click can be checked on return.
void press_at(Game& g, ss::vec2 p) {
    const uint64_t f = g.engine.time().frame;
    g.input.press(f + 1, p);
    g.input.release(f + 3, p);
    g.frames(4);
}

// The key is queued for the next frame; the second frame lets what it opened or closed show before
// the caller looks.
void escape(Game& g, const char* key = "escape") {
    g.input.key(g.engine.time().frame + 1, key);
    g.frames(2);
}

// Roots for the button walk. The offer is nested inside the win panel and the walk enters hidden
// objects, so the offer's buttons are measured twice and count twice in `measured`.
const char* const kPanels[] = {"Canvas/Swipe", "Canvas/InGame", "Canvas/Settings", "Canvas/SkinsPanel",
                               "Canvas/MapsPanel", "Canvas/WinPanel", "Canvas/LosePanel",
                               "Canvas/WinPanel/Reward/OfferLayer/Offer", "Canvas/TopBar",
                               "AdsOverlay/Interstitial", "AdsOverlay/Rewarded"};

}  // namespace

TEST(Banner, NoControlOfAnyPanelLiesUnderIt) {
    struct Screen { int w, h; ss::ui::SafeArea safe; };
    // The insets are in pixels, the last two being top and bottom. The cases cover a plain
    // portrait screen, two with insets at both ends, and a landscape one.
    for (const Screen& screen : {Screen{540, 960, {}}, Screen{540, 960, {0, 0, 60, 48}}, Screen{1080, 2400, {0, 0, 90, 70}},
                                 Screen{960, 540, {}}}) {
        SCOPED_TRACE(std::to_string(screen.w) + "x" + std::to_string(screen.h) + ", bottom inset " +
                     std::to_string(screen.safe.bottom));
        const ss::ui::SafeArea safe = screen.safe;
        Game g;
        g.ui->set_screen(screen.w, screen.h);
        g.ui->set_safe_area(safe);
        start(g);
        ASSERT_TRUE(g.shown("AdsOverlay/Banner"));
        const auto banner = g.ui->screen_corners(g.at("AdsOverlay/Banner"));
        // Corner 0 is the bottom left and corner 2 is on the top edge, with y growing upwards from
        // the bottom of the screen.
        const float banner_top = banner[2].y;
        EXPECT_NEAR(banner[0].y, safe.bottom, 0.5f);
        // The reserved strip is the banner's height alone, without the inset below it. On 540x960
        // with insets 60 and 48, 852 pixels remain, the scale is 852 / 1920 = 0.444 and the strip
        // about 66.6 pixels, so controls must stay above about 114.6.
        EXPECT_NEAR(g.ui->reserved_bottom(), banner_top - banner[0].y, 0.5f) << "the UI keeps the banner's strip";
        int measured = 0;
        for (const char* panel : kPanels) {
            SCOPED_TRACE(panel);
            for (ss::ObjectRef b : buttons_under(g.at(panel))) {
                SCOPED_TRACE(Game::path_of(b));
                // A button is measured with its whole chain of parents active, then the chain is
                // hidden again before the next one. No frame runs in between, so the panels'
                // per-frame code never sees this state.
                const std::vector<ss::ObjectRef> shown = show_up_to(b);
                const auto c = g.ui->screen_corners(b);
                for (ss::ObjectRef o : shown) o.set_active(false);
                // The lowest of the four corners, so a rotated or mirrored button is still judged
                // by the point nearest the banner.
                const float bottom = std::min(std::min(c[0].y, c[1].y), std::min(c[2].y, c[3].y));
                EXPECT_GE(bottom, banner_top - 0.5f) << "a control under the banner";
                ++measured;
            }
        }
        EXPECT_GE(measured, 40) << "every shop card's controls are among them";
        g.ads.hide_banner();
        g.frames(2);
        EXPECT_EQ(g.ui->reserved_bottom(), 0.0f) << "no banner, no strip kept";
    }
}

TEST(Banner, APressOnItReachesNothingUnderneath) {
    for (const char* shop : {"BTN_Skins", "BTN_map"}) {
        SCOPED_TRACE(shop);
        Game g;
        start(g);
        g.store.set_int("coin", 150);
        ASSERT_TRUE(g.engine.invoke(ui(g), shop));
        g.frames(3);
        const std::string root = std::string(shop) == "BTN_Skins" ? "Canvas/SkinsPanel" : "Canvas/MapsPanel";
        const std::string value = root + "/Header/Coins/Value";
        ASSERT_TRUE(g.shown(root + "/Bonus")) << "FREE +40 is there";
        const ss::vec2 on_banner = g.ui->screen_centre(g.at("AdsOverlay/Banner"));
        EXPECT_EQ(g.ui->hit(on_banner), g.at("AdsOverlay/Banner")) << "the banner takes the press itself";
        // Four presses, so a leak to the button underneath would show plainly: at 40 coins each,
        // 150 would become 310.
        for (int i = 0; i < 4; ++i) press_at(g, on_banner);
        EXPECT_EQ(g.store.get_int("coin"), 150) << "a press on the banner pays nothing";
        EXPECT_FALSE(g.ads.card()) << "and opens nothing";
        EXPECT_FALSE(g.shown("Canvas/Settings"));
        // FREE +40 itself, pressed where the player sees it, pays once per press.
        press_at(g, g.ui->screen_centre(g.at(root + "/Bonus")));
        // One press pays once, 150 + 40 = 190, and the header's label must follow the stored
        // value.
        EXPECT_EQ(g.store.get_int("coin"), 190);
        EXPECT_EQ(g.component<ss::ui::Label>(value).text, "190");
        EXPECT_EQ(g.engine.errors_caught(), 0u) << g.engine.last_error();
    }
}

// Escape closes the topmost thing that can be closed, as its own control
// would; with nothing of the kind it opens the settings, drawn on top.
TEST(BackKey, ClosesTheTopmostPanelOrOpensTheSettings) {
    struct Case {
        const char* name;
        std::function<void(Game&)> open;  // what is on screen before Escape
        std::function<void(Game&, ss::Handle)> check;  // after one Escape; the level's manager before it
    };
    // The unused handle has a default so that this lambda fits Case::check and can also be called
    // with the game alone by the checks that add their own expectations.
    auto settings_on_top = [](Game& g, ss::Handle = {}) {
        ASSERT_TRUE(g.shown("Canvas/Settings"));
        // The card starts small and grows, so the close button is hit-tested only once it has
        // reached its final place.
        g.seconds(0.4f);  // the card's pop-in
        const ss::ObjectRef close = g.at("Canvas/Settings/Card/Close");
        EXPECT_EQ(g.ui->hit(g.ui->screen_centre(close)), close) << "the settings card is drawn over the panel";
        escape(g);
        EXPECT_FALSE(g.shown("Canvas/Settings")) << "a second Escape closes it again";
    };
    // A reload creates a new manager, so a changed handle proves that the level was rebuilt and
    // not merely that the shop was hidden.
    auto reloaded = [](Game& g, ss::Handle before) {
        g.seconds(0.5f);
        EXPECT_NE(GameManager::instance.handle(), before) << "the shop's back reloads the level";
        EXPECT_FALSE(g.shown("Canvas/Settings"));
        EXPECT_FALSE(g.shown("Canvas/SkinsPanel"));
        EXPECT_FALSE(g.shown("Canvas/MapsPanel"));
    };
    // The checks that capture by reference use the lambdas above, which must therefore outlive
    // this array.
    const Case cases[] = {
        {"the bare level", [](Game&) {}, settings_on_top},
        {"the lose panel", [](Game& g) { ui(g).losepanel.set_active(true); },
         [&](Game& g, ss::Handle) {
             settings_on_top(g);
             EXPECT_TRUE(g.shown("Canvas/LosePanel")) << "the panel stays";
         }},
        {"the reward screen", [](Game& g) { ui(g).winpanel.set_active(true); },
         [&](Game& g, ss::Handle) {
             settings_on_top(g);
             EXPECT_TRUE(g.shown("Canvas/WinPanel"));
         }},
        {"the settings", [](Game& g) { ui(g).BTN_Setting(); },
         [](Game& g, ss::Handle) { EXPECT_FALSE(g.shown("Canvas/Settings")); }},
        {"the skin shop", [](Game& g) { ui(g).BTN_Skins(); },
         reloaded},
        {"the theme shop", [](Game& g) { ui(g).BTN_map(); },
         reloaded},
        {"a rewarded video over the settings",
         [](Game& g) {
             ui(g).BTN_Setting();
             g.ads.show_rewarded_video([](bool completed, const std::string&) { EXPECT_FALSE(completed); });
         },
         [](Game& g, ss::Handle) {
             g.frames(2);
             EXPECT_FALSE(g.ads.card()) << "skipped, so not completed";
             EXPECT_TRUE(g.shown("Canvas/Settings")) << "one Escape, one thing closed";
         }},
        {"an interstitial over the settings",
         [](Game& g) {
             ui(g).BTN_Setting();
             g.ads.show_interstitial(ss::AdMoment::Retry);
         },
         [](Game& g, ss::Handle) {
             EXPECT_TRUE(g.ads.card()) << "too soon to close it: Escape does nothing";
             EXPECT_TRUE(g.shown("Canvas/Settings")) << "and reaches nothing underneath";
             // The close button counts down first. After this wait the next Escape closes the
             // card, and only the one after that reaches the settings.
             g.seconds(1.5f);
             escape(g);
             EXPECT_FALSE(g.ads.card());
             EXPECT_TRUE(g.shown("Canvas/Settings"));
             escape(g);
             EXPECT_FALSE(g.shown("Canvas/Settings"));
         }},
        {"the free-skin offer on the reward screen",
         [](Game& g) {
             // Stored before the offer is declined, because the next level is counted from this
             // value: 4 becomes 5.
             g.store.set_int("level", 4);
             ui(g).winpanel.set_active(true);
             g.frames(2);
             g.at("Canvas/WinPanel/Reward/OfferLayer/Offer").set_active(true);
         },
         [](Game& g, ss::Handle) {
             g.seconds(0.5f);
             EXPECT_EQ(g.store.get_int("level"), 5) << "declined: the next level starts, as its No thanks does";
             EXPECT_FALSE(g.shown("Canvas/Settings"));
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Game g;
        start(g);
        c.open(g);
        g.frames(2);
        // Taken after the panel is open and just before the key, so only a reload caused by Escape
        // can change it.
        const ss::Handle before = GameManager::instance.handle();
        // Even cases use the keyboard's key and odd ones the phone's: the skin shop (index 4) gets
        // "escape", the theme shop (5) gets "ac back".
        escape(g, i % 2 ? "ac back" : "escape");  // the phone's back button does the same
        c.check(g, before);
        EXPECT_EQ(g.engine.errors_caught(), 0u) << g.engine.last_error();
    }
}

TEST(Vibration, OffMeansNoPulseAtALevelStart) {
    // With -1 nothing is stored, which checks that a player who never touched the setting gets no
    // vibration.
    for (int setting : {-1, 0, 1}) {
        SCOPED_TRACE(setting);
        Game g;
        if (setting >= 0) g.store.set_int("Vibrate", setting);
        start(g);
        ui(g).BTN_Restart();
        // Longer than the 0.9 s the restart waits before it reloads, so the second start has
        // happened: two starts, two pulses when the setting is 1.
        g.seconds(1.5f);  // a second level start
        const size_t pulses = g.bridge.calls_of("vibrate").size();
        EXPECT_EQ(pulses, setting == 1 ? 2u : 0u) << "one 20 ms pulse per level start, only with vibration on";
    }
}

TEST(Restart, ThePlayersOwnRestartIsNotWordedAsALoss) {
    Game g;
    start(g);
    ui(g).hide_swipe_panel();
    ASSERT_TRUE(ss::ui::press(g.engine, g.at("Canvas/InGame/Restart")));
    // Three frames are 0.06 s, well before the reload at 0.9 s, so the text is read from the cover
    // of the level just left.
    g.frames(3);
    // The path has no "Canvas/" because the restart moves the cover to the top of the scene, where
    // it can be kept across the reload.
    ASSERT_TRUE(g.shown("Scale/Card/Text")) << "the cover is up";
    const std::string said = g.component<ss::ui::Label>("Scale/Card/Text").text;
    EXPECT_EQ(said.find("Try again"), std::string::npos) << said;
    EXPECT_EQ(said, "Restart");
}
