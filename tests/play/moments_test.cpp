// The two moments through the whole game: the celebration that fills the
// wait between a win and its panel (confetti in view, the reached
// multiplier called out, the coins counted into the overlay's counter) and
// the loss (the character tips into the gap, the view shakes, "fail" plays
// once, the lose panel comes 1 s later). Every time is game time: frames of
// the fixed 1/60 s the session runs at.
#include "tests/play/play_rig.h"

#include "engine/render/camera_rig.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/particles.h"
#include "engine/ui/ui.h"
#include "game/play/moments.h"
#include "game/screens/ingame_screens.h"

#include <cmath>

namespace {

using namespace play_test;
using ss::vec3;

game::PlayDriverOptions no_settle() {
    game::PlayDriverOptions o;
    o.settle_seconds = 0.0f;  // the driver stops on the frame the level ends
    return o;
}

double now(Played& p) { return p.engine().time().time; }

game::ManageUi& screens(Played& p) { return *p.engine().find_component<game::ManageUi>(); }

// Particles of the confetti kind (flat strips) drawn now, and how many of
// them the drawn camera shows on a 540 x 960 screen.
struct Confetti { int drawn = 0, in_view = 0; };
Confetti confetti(Played& p) {
    std::vector<ss::ParticleQuad> quads;
    ss::gather_particles(p.engine(), quads);
    const ss::mat4 vp = ss::view_projection(p.engine().service<ss::CameraBrain>()->pose(), 540.0f / 960.0f);
    Confetti c;
    for (const ss::ParticleQuad& q : quads) {
        if (q.round != 0.0f) continue;
        ++c.drawn;
        const ss::vec4 clip = vp * ss::vec4(q.centre, 1.0f);
        if (clip.w > 0.0f && std::abs(clip.x / clip.w) < 1.0f && std::abs(clip.y / clip.w) < 1.0f) ++c.in_view;
    }
    return c;
}

TEST(Moments, TheFactorIsWrittenWithAtMostTwoDecimals) {
    struct Case { float factor; const char* text; };
    for (const Case c : {Case{3.0f, "\xC3\x97" "3"}, Case{1.25f, "\xC3\x97" "1.25"}, Case{2.5f, "\xC3\x97" "2.5"},
                         Case{1.0f / 3.0f, "\xC3\x97" "0.33"}, Case{10.0f, "\xC3\x97" "10"}})
        EXPECT_EQ(game::FinishCelebration::factor_text(c.factor), c.text) << c.factor;
}

TEST(Moments, TheWaitBeforeTheWinPanelIsFilledAndThePanelComesOnTime) {
    Played p("road", 60.0f, no_settle());
    p.manager().setcoin(120);
    ss::ui::Label& counter = *screens(p).coincornerTxt_ingame;
    counter.set_text("120");  // as the overlay showed it when the level started on 120 coins
    p.swipes("U L R R L U");
    ASSERT_TRUE(p.player().is_win);
    const double won = now(p);
    ASSERT_EQ(p.manager().getcoin(), 270);  // booked at the win: 120 + x3 x 50
    auto& fx = *p.player().get<game::FinishCelebration>();
    ss::ObjectRef callout = fx.callout();
    ASSERT_TRUE(callout.alive());
    EXPECT_TRUE(callout.active_in_hierarchy()) << "called out on the frame of the win";
    EXPECT_EQ(fx.callout_text(), "\xC3\x97" "3");
    EXPECT_EQ(callout.child(1).get<ss::ui::Label>()->text, "+150");

    // Frame by frame until the panel: the counter only climbs, from what it
    // showed to the booked total; confetti flies in view from 1 s on.
    int64_t last = 120;
    double reached = -1.0, panel_at = -1.0;
    int most_confetti = 0, most_in_view = 0;
    float popped = 0.0f;
    while (now(p) - won < 5.0) {
        p.driver().run_frames(1);
        const double t = now(p) - won;
        const bool panel = screens(p).winpanel.active_in_hierarchy();
        const int64_t shown = std::stoll(counter.text);
        if (!panel) {
            EXPECT_GE(shown, last) << "at " << t;
            EXPECT_LE(shown, 270) << "at " << t;
            last = shown;
            if (shown == 270 && reached < 0.0) reached = t;
            if (t > 1.2 && t < 3.3) {
                const Confetti c = confetti(p);
                most_confetti = std::max(most_confetti, c.drawn);
                most_in_view = std::max(most_in_view, c.in_view);
            }
            if (t < 0.9) {
                EXPECT_EQ(confetti(p).drawn, 0) << "the confetti waits its second, at " << t;
            }
            if (t > 0.5 && t < 3.2) {
                popped = std::max(popped, callout.local_scale().x);
                EXPECT_TRUE(callout.active_in_hierarchy()) << "at " << t;
            }
        } else {
            if (panel_at < 0.0) panel_at = t;
            EXPECT_EQ(shown, 270) << "after the panel, at " << t;
            EXPECT_FALSE(callout.active_in_hierarchy()) << "the panel replaces the callout, at " << t;
        }
    }
    EXPECT_GT(reached, 0.4) << "counted, not jumped";
    EXPECT_LT(reached, 3.0) << "the total is in before the panel";
    EXPECT_NEAR(panel_at, 3.5, 0.05);
    EXPECT_GE(most_confetti, 100);
    EXPECT_GE(most_in_view, most_confetti / 2) << "the confetti flies where the camera looks";
    EXPECT_FLOAT_EQ(popped, 1.0f) << "the callout settles at full size";
    EXPECT_EQ(p.player().Show_phao->play_count(), 1);
    EXPECT_EQ(p.player().Show_phao1->play_count(), 1);
    EXPECT_EQ(p.count("fail"), 0);
}

TEST(Moments, ALossTipsTheCharacterIntoTheGapShakesTheViewAndPlaysFailOnce) {
    Played p("empty_gap", 60.0f, no_settle());
    game::PlayerControl& pc = p.player();
    ss::ObjectRef model = pc.character_model;
    const vec3 body_at = pc.object().position();  // moving right, towards the gap
    p.swipes("R");
    ASSERT_TRUE(pc.is_lose);
    const double lost = now(p);
    const vec3 stood = pc.object().position();
    const vec3 model_at = model.position();
    const vec3 gap = p.engine().find_with_tag("fill").position();
    ASSERT_GT(gap.x, stood.x);
    ASSERT_GT(stood.x, body_at.x);
    EXPECT_EQ(p.count("fail"), 1) << "on the frame of the loss";
    auto* brain = p.engine().service<ss::CameraBrain>();

    float most_shake = 0.0f, shake_after = 0.0f, tilt_end = 0.0f, fall_end = 0.0f, reach_end = 0.0f;
    double panel_at = -1.0;
    while (now(p) - lost < 3.0) {
        p.driver().run_frames(1);
        const double t = now(p) - lost;
        const float shake = glm::length(brain->pose().position - brain->steady_pose().position);
        if (t < 0.3) most_shake = std::max(most_shake, shake);
        if (t > 0.5) shake_after = std::max(shake_after, shake);
        if (panel_at < 0.0 && screens(p).losepanel.active_in_hierarchy()) panel_at = t;
        if (t > 0.75 && t < 0.8) {
            const vec3 up = model.rotation() * vec3(0, 1, 0);
            tilt_end = glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f)));
            fall_end = model_at.y - model.position().y;
            reach_end = model.position().x - model_at.x;
            EXPECT_GT(up.x, 0.5f) << "tipped forward, the way it was going";
        }
    }
    EXPECT_GT(most_shake, 0.1f);
    EXPECT_EQ(shake_after, 0.0f) << "a short shake";
    EXPECT_GT(tilt_end, 80.0f);
    EXPECT_GT(fall_end, 4.0f) << "dropped into the gap";
    EXPECT_GT(reach_end, 2.0f) << "over the edge";
    EXPECT_NEAR(panel_at, 1.0, 0.05);
    expect_near(pc.object().position(), stood);  // only the figure moved; the body stays where it lost
    EXPECT_EQ(p.count("fail"), 1);
    EXPECT_EQ(p.report().sounds.back(), "fail");
}

TEST(Moments, AFractionalFactorIsCalledOutWithTheCoinsItPaysTruncated) {
    Played p("fraction", 60.0f, no_settle());
    p.manager().setcoin(100);
    p.swipes("U L R U");
    ASSERT_TRUE(p.player().is_win);
    auto& fx = *p.player().get<game::FinishCelebration>();
    EXPECT_EQ(fx.callout_text(), "\xC3\x97" "1.25");
    EXPECT_EQ(fx.callout().child(1).get<ss::ui::Label>()->text, "+62");
    p.driver().run_seconds(3.0f);
    EXPECT_EQ(screens(p).coincornerTxt_ingame->text, "162");  // as booked
}

TEST(Moments, AWinNeitherTipsNorShakesAndALossCallsNothingOut) {
    Played won("road", 60.0f, no_settle());
    won.swipes("U L R R L U");
    won.driver().run_seconds(1.0f);
    EXPECT_FALSE(won.player().get<game::LossTumble>()->started());
    EXPECT_FALSE(won.engine().service<ss::CameraBrain>()->shaking());

    Played lost("empty_gap", 60.0f, no_settle());
    lost.swipes("R");
    lost.driver().run_seconds(1.0f);
    auto& fx = *lost.player().get<game::FinishCelebration>();
    EXPECT_FALSE(fx.started());
    EXPECT_FALSE(fx.callout().active_in_hierarchy());
    EXPECT_EQ(confetti(lost).drawn, 0);
}

}  // namespace
