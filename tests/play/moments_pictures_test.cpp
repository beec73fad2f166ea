// Pictures of the two moments in a hidden 540x960 window under a virtual X
// server (Mesa's software GL), drawn from the whole game: the win's
// celebration (the multiplier called out, then the confetti beside the
// character) and the loss (the character tipping into the gap). The PNG
// files stay in the build folder to be looked at; the test checks that the
// pictures change where the player should see something happen.
#include "app/window.h"
#include "engine/core/log.h"
#include "tests/play/play_rig.h"
#include "tests/support/picture.h"

namespace {

using namespace play_test;
using test_support::Picture;

game::PlayDriverOptions no_settle() {
    game::PlayDriverOptions o;
    o.settle_seconds = 0.0f;
    return o;
}

// Pixels in a box (0..1 of the width and height, from the top) that pass `is`.
template <class F>
int count(const Picture& p, float x0, float y0, float x1, float y1, F is) {
    int n = 0;
    for (int y = int(y0 * p.h); y < int(y1 * p.h); ++y)
        for (int x = int(x0 * p.w); x < int(x1 * p.w); ++x) {
            const uint8_t* c = &p.rgba[size_t(y * p.w + x) * 4];
            n += is(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f) ? 1 : 0;
        }
    return n;
}

bool gold(float r, float g, float b) { return r > 0.85f && g > 0.65f && b < 0.4f; }
// The confetti's pink and orange, or its blue and green: bright and far from grey.
bool confetti(float r, float g, float b) {
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
    return hi > 0.75f && hi - lo > 0.45f && !(r > 0.45f && r < 0.8f && g < 0.35f && b > 0.3f);
}

struct Shooter {
    app::GameWindow window{540, 960, true};
    Picture shot(Played& p, const std::string& file) { return test_support::shoot(window, p.engine(), file); }
    void run(Played& p, float seconds) {
        std::vector<ss::InputEvent> ignored;
        for (int i = 0; i < int(seconds * 60.0f + 0.5f); ++i) {
            window.pump(ignored);
            p.driver().run_frames(1);
        }
    }
};

TEST(MomentsPictures, TheWinCallsOutItsMultiplierAndBurstsIntoConfetti) {
    ss::init_log("warn");
    Shooter s;
    Played p("road", 60.0f, no_settle());
    s.run(p, 0.5f);  // the level's curtain lifts
    const Picture before = s.shot(p, "moment_before_win.png");
    p.swipes("U L R R L U");
    ASSERT_TRUE(p.player().is_win);
    s.run(p, 0.6f);
    const Picture called = s.shot(p, "moment_win_callout.png");
    s.run(p, 1.0f);
    const Picture confetti_shot = s.shot(p, "moment_win_confetti.png");
    // The gold "x3" in the upper middle of the screen.
    const int gold_before = count(before, 0.2f, 0.1f, 0.8f, 0.35f, gold);
    const int gold_called = count(called, 0.2f, 0.1f, 0.8f, 0.35f, gold);
    EXPECT_GT(gold_called, gold_before + 2000) << gold_before << " -> " << gold_called;
    // Confetti on both sides of the character, where there was none.
    for (float x0 : {0.0f, 0.6f}) {
        const int was = count(called, x0, 0.25f, x0 + 0.4f, 0.65f, confetti);
        const int now = count(confetti_shot, x0, 0.25f, x0 + 0.4f, 0.65f, confetti);
        EXPECT_GT(now, was + 1500) << "side from " << x0 << ": " << was << " -> " << now;
    }
}

TEST(MomentsPictures, TheLosingCharacterSinksIntoTheGap) {
    ss::init_log("warn");
    Shooter s;
    Played p("empty_gap", 60.0f, no_settle());
    s.run(p, 0.5f);  // the level's curtain lifts
    p.swipes("R");
    ASSERT_TRUE(p.player().is_lose);
    const Picture at_loss = s.shot(p, "moment_loss_edge.png");
    s.run(p, 0.35f);
    s.shot(p, "moment_loss_tipping.png");
    s.run(p, 0.5f);
    const Picture fallen = s.shot(p, "moment_loss_fallen.png");
    // The character's pink: most of it gone into the gap.
    auto pink = [](float r, float g, float b) { return r > 0.55f && g < 0.35f && b > 0.25f && r > b; };
    const int was = count(at_loss, 0.0f, 0.0f, 1.0f, 1.0f, pink);
    const int now = count(fallen, 0.0f, 0.0f, 1.0f, 1.0f, pink);
    EXPECT_GT(was, 300);
    EXPECT_LT(now, was / 3) << was << " -> " << now;
}

}  // namespace
