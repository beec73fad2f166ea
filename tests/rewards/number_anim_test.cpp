// Counting labels and small motions: AnimNumber's steps and their timing,
// NumberCount's glides, the Scale pulse that hides its parent, and
// destroyingobj. Small scenes of their own, in fixed 0.02 s frames.
#include "engine/anim/tween.h"
#include "engine/store/store.h"
#include "game/play/player_control.h"
#include "game/progress/game_manager.h"
#include "game/rewards/number_anim.h"
#include "game/rewards/number_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace game { void register_rewards(ss::Registry& r); }

namespace {

struct Bare {
    ss::Engine e{[] { ss::EngineDef c; c.fixed_frame = 0.02f; return c; }()};
    ss::TweenSystem tweens{e};
    ss::Store store{ss::StoreDef{}};  // in memory
    Bare() {
        game::register_rewards(e.registry());
        e.set_service<ss::Store>(&store);
    }
    ~Bare() { e.set_service<ss::Store>(nullptr); }
    void frames(int n) { e.frames(n, 0.02f); }
};

// An AnimNumber on an object with a label; every text the label shows is kept.
struct Counter {
    Bare b;
    ss::ObjectRef o = b.e.create_object("Counter");
    ss::Ref<ss::ui::Label> label = o.add<ss::ui::Label>();
    game::AnimNumber* n = o.add<game::AnimNumber>().get();
    std::vector<std::string> shown;
    std::vector<double> at;  // scaled time of each new text
    Counter() {
        b.e.on_phase = [this](ss::Phase p) {
            if (p != ss::Phase::EndOfFrame || label->text.empty()) return;
            if (shown.empty() || shown.back() != label->text) {
                shown.push_back(label->text);
                at.push_back(b.e.time().time);
            }
        };
    }
    // Writes the value, then runs until the count ends (at most 3 s).
    void count_to(int v, int start_frames = 0) {
        b.frames(start_frames);
        shown.clear();
        at.clear();
        n->Value(v);
        for (int i = 0; i < 150 && b.e.routine_count() > 0; ++i) b.frames(1);
    }
};

}  // namespace

TEST(AnimNumber, CountsInFixedStepsAtThirtyAPerSecond) {
    struct Case { int from, to, step, steps; };
    for (const Case& c : {Case{0, 100, 4, 25}, Case{100, 0, -4, 25}, Case{0, 7, 1, 7}, Case{0, 1000, 34, 30},
                          Case{5, 5, 0, 0}, Case{10, 3, -1, 7}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Counter k;
        k.n->_value = c.from;
        EXPECT_EQ(k.n->step_amount(c.from, c.to), c.step);
        k.b.frames(1);
        const double t0 = k.b.e.time().time;
        k.count_to(c.to);
        EXPECT_EQ(k.n->Value(), c.to);
        EXPECT_EQ(int(k.shown.size()), c.steps) << "one label text per step";
        if (c.steps == 0) continue;
        EXPECT_EQ(k.shown.back(), std::to_string(c.to)) << "it ends exactly on the value";
        if (c.step != 0) {
            EXPECT_EQ(k.shown.front(), std::to_string(c.from + c.step)) << "the first step comes at once";
        }
        EXPECT_NEAR(k.at.front(), t0 + 0.02, 0.001) << "on screen at the end of the next frame";
        // One wait of 1/30 s between steps (each wait ends on the next 0.02 s frame after it).
        EXPECT_NEAR(k.at.back() - k.at.front(), (c.steps - 1) * 0.04, 0.021);
    }
}

TEST(AnimNumber, ASecondWriteStopsTheFirstCountAndStartsFromTheValueWrittenBefore) {
    Counter k;
    k.b.frames(1);
    k.n->Value(10);
    k.b.frames(2);  // the first count is under way, at 1 or 2
    k.shown.clear();
    k.count_to(20);
    ASSERT_FALSE(k.shown.empty());
    EXPECT_EQ(k.shown.front(), "11") << "from 10, the value the first write stored";
    EXPECT_EQ(k.shown.back(), "20");
    EXPECT_EQ(k.n->Value(), 20);
    // Writing the value held: a step of 0, nothing changes.
    k.count_to(20);
    EXPECT_TRUE(k.shown.empty());
    EXPECT_EQ(k.n->Value(), 20);
}

TEST(AnimNumber, NoStepRateOrDurationCountsInOneStep) {
    for (auto [fps, duration] : {std::pair{0, 1.0f}, std::pair{30, 0.0f}, std::pair{-5, 1.0f}}) {
        Counter k;
        k.n->CountFPS = fps;
        k.n->Duration = duration;
        k.b.frames(1);
        k.count_to(500);
        EXPECT_EQ(k.shown, std::vector<std::string>{"500"});
        EXPECT_EQ(k.b.e.errors_caught(), 0u);
    }
}

TEST(NumberCount, GlidesToItsTargetInTwoThirdsOfASecondUpOrDown) {
    Bare b;
    b.store.set_int("coin", 300);
    ss::ObjectRef gmo = b.e.create_object("GameManager");
    auto gm = std::make_unique<game::GameManager>();
    game::GameManager* gmp = gm.get();
    gm->enabled = false;
    b.e.add_component(gmo, std::move(gm));
    game::GameManager::instance = gmp;
    auto pc = b.e.create_object("Player").add<game::PlayerControl>();
    pc->enabled = false;
    pc->scorescoins = 150.0f;
    game::PlayerControl::instance = pc;
    ss::ObjectRef o = b.e.create_object("Count");
    auto label = o.add<ss::ui::Label>();
    auto nc = o.add<game::NumberCount>();
    nc->text = label;
    b.frames(1);
    EXPECT_EQ(nc->value, 150.0f);
    EXPECT_EQ(nc->currentNum, 300.0f);
    EXPECT_FLOAT_EQ(nc->rate(), 1.5f);

    struct Glide { const char* how; float target; };
    for (const Glide& g : {Glide{"setNum", 150.0f}, Glide{"addNum", 300.0f}}) {
        SCOPED_TRACE(g.how);
        b.e.invoke(*nc.get(), g.how);
        const float start = nc->currentNum;
        b.frames(17);  // 0.34 s: half-way at a constant rate
        EXPECT_NEAR(nc->currentNum, start + (g.target - start) * 0.51f, 0.5f);
        b.frames(17);
        EXPECT_EQ(nc->currentNum, g.target) << "at 2/3 s it stands on the target, not past it";
        EXPECT_EQ(label->text, std::to_string(int(g.target)));
        b.frames(5);
        EXPECT_EQ(nc->currentNum, g.target);
    }
    // setNum when value equals where it stands: no glide.
    nc->value = nc->currentNum;
    label->text = "same";
    nc->setNum();
    b.frames(5);
    EXPECT_EQ(label->text, "same");
    game::GameManager::instance = {};
    game::PlayerControl::instance = {};
}

TEST(Scale, PulsesAndHidesItsParentAfter2Point06Seconds) {
    Bare b;
    ss::ObjectRef parent = b.e.create_object("Toast");
    ss::ObjectRef badge = b.e.create_object("Badge", parent);
    badge.set_local_scale(ss::vec3(2.0f));
    badge.add<game::Scale>();
    b.frames(1);   // the first frame: the tween moves from this frame on
    b.frames(44);  // 0.9 s: shrunk to nothing
    EXPECT_NEAR(badge.local_scale().x, 0.0f, 0.01f);
    b.frames(45);  // 1.8 s: grown back
    EXPECT_NEAR(badge.local_scale().x, 2.0f, 0.01f);
    b.frames(12);  // 2.04 s after the first frame
    EXPECT_TRUE(parent.active_self());
    b.frames(3);
    EXPECT_FALSE(parent.active_self()) << "2.06 s after the first frame";
    ASSERT_TRUE(badge.alive());
    const float s = badge.local_scale().x;
    b.frames(5);
    EXPECT_NE(badge.local_scale().x, s) << "the pulse goes on";
    // Without a parent the wait ends with nothing to hide.
    ss::ObjectRef lone = b.e.create_object("Lone");
    lone.add<game::Scale>();
    b.frames(120);
    EXPECT_TRUE(lone.active_self());
    EXPECT_EQ(b.e.errors_caught(), 0u);
}

TEST(Destroyingobj, DestroysItsObjectAndChildrenTheSetTimeAfterItsFirstFrame) {
    Bare b;
    ss::ObjectRef o = b.e.create_object("Fx");
    ss::ObjectRef child = b.e.create_object("Spark", o);
    o.add<game::destroyingobj>()->timetodestroy = 3.0f;
    b.frames(1);
    b.frames(149);  // 2.98 s
    EXPECT_TRUE(o.alive());
    b.frames(2);
    EXPECT_FALSE(o.alive());
    EXPECT_FALSE(child.alive());
}

TEST(NumberFormat, IntegersPlainFloatsInGeneralNotationWithoutTrailingZeros) {
    struct Case { float v; const char* shown; };
    for (const Case& c : {Case{120.0f, "120"}, Case{2.4f, "2.4"}, Case{2.5f, "2.5"}, Case{0.14f, "0.14"},
                          Case{0.0f, "0"}, Case{-0.0f, "0"}, Case{1234567.0f, "1234567"}, Case{0.1f, "0.1"},
                          Case{12345678.0f, "1.234568e+07"}, Case{-7.5f, "-7.5"}})
        EXPECT_EQ(game::float_label(c.v), c.shown) << c.v;
    EXPECT_EQ(game::int_label(-42), "-42");
    EXPECT_EQ(game::int_label(2147483647), "2147483647");
    struct Trunc { double v; int32_t to; };
    for (const Trunc& t : {Trunc{10.5, 10}, Trunc{4.5, 4}, Trunc{-2.7, -2}, Trunc{1e20, 2147483647},
                           Trunc{-1e20, -2147483647 - 1}, Trunc{std::nan(""), 0}})
        EXPECT_EQ(game::to_int_truncated(t.v), t.to) << t.v;
}
