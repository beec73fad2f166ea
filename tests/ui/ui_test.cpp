// The UI toolkit headless: anchoring on any screen and safe area, buttons
// pressed by the pointer (and not also swiped), headless presses, sliders,
// labels and drawing order.
#include "engine/layout/layout.h"
#include "engine/ui/ui_system.h"
#include "game/play/swipe_control.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ss::vec2;

// What buttons call in these tests.
struct Counter : ss::Component {
    // Counts calls of either method, so a test that expects no press checks for 0.
    int hits = 0;
    // Starts at -1, a value the layouts here don't pass, so a call of HitWith with the layout's
    // argument of 7 can be told from no call.
    int last_arg = -1;
    void Hit() { ++hits; }
    void HitWith(int a) { ++hits; last_arg = a; }
};

// A headless engine with scripted input and the UI system. The members are destroyed in reverse
// order, so `ui` goes before the engine it was built on; keep `engine` declared first.
struct UiRig {
    ss::Engine engine;
    ss::ScriptedInput input;
    std::unique_ptr<ss::ui::UiSystem> ui;
    // The number of the next frame to run, 1 before the first. Events scripted at `frame_no` are
    // due in the next step(), those at `frame_no + 1` in the one after. build() runs a frame
    // itself, so tests begin scripting at 2.
    uint64_t frame_no = 1;

    UiRig() {
        // The layouts name component classes and methods as strings, so these must be registered
        // before build() reads a layout. A test with component classes of its own adds them
        // between making the rig and calling build().
        ss::ui::register_ui_components(engine.registry());
        engine.registry().add<Counter>("Counter").method("Hit", &Counter::Hit).method("HitWith", &Counter::HitWith);
        engine.registry().add<game::SwipeControl>("SwipeControl").field("deadzone", &game::SwipeControl::deadzone);
        ui = std::make_unique<ss::ui::UiSystem>(engine);
        engine.set_input_source(&input);
    }
    // Builds the objects and runs their first frame, as a scene load does.
    void build(const std::string& json) {
        ss::layout::build_string(engine, json, "ui-test");
        step();
    }
    ss::ObjectRef find(const char* path) { return engine.find(path); }
    // Counts up after the frame has run, which keeps `frame_no` pointing at the frame still to
    // come. Calling engine.frame() directly would leave it behind, and events scripted later would
    // be aimed at a frame already past.
    void step() { engine.frame(0.016f); ++frame_no; }
};

// A canvas with a top-right button, a centred label and a player with a swipe detector.
const char* kScreen = R"({"objects": [
  {"name": "Player", "components": [{"class": "SwipeControl", "deadzone": 120}, {"class": "Counter"}]},
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Restart", "position": [-40, -40, 0],
     "components": [{"class": "RectTransform", "anchor_min": [1, 1], "anchor_max": [1, 1], "pivot": [1, 1], "size": [200, 140]},
                    {"class": "Image", "colour": "#ffffff", "radius": 30},
                    {"class": "Button", "target": "Player", "method": "HitWith", "argument": 7}]},
    {"name": "Title", "components": [{"class": "RectTransform", "size": [800, 120]},
                                     {"class": "Label", "text": "Hi", "font_size": 80}]}]}
]})";

// The screen is set after the layout was built, and the corners are read with no frame in between,
// so they must be worked out from the current screen and safe area.
TEST(UiLayout, CornerAnchorsFollowTheScreenAndTheSafeArea) {
    struct Case { int w, h; float top_inset; };
    for (const Case c : {Case{540, 960, 0}, Case{1080, 2400, 0}, Case{800, 800, 0}, Case{1080, 2400, 90}}) {
        UiRig rig;
        rig.build(kScreen);
        rig.ui->set_screen(c.w, c.h);
        rig.ui->set_safe_area({0, 0, c.top_inset, 0});
        // The reference screen is 1080 x 1920 and the tighter side decides. At 800 x 800 that is
        // min(0.741, 0.417) = 0.417; at 1080 x 2400 with an inset of 90 it is min(1, 2310 / 1920)
        // = 1, so the width decides there.
        const float s = std::min(float(c.w) / 1080.0f, (float(c.h) - c.top_inset) / 1920.0f);
        // Corner 0 is the bottom left and corner 2 the top right, with y growing upward. For 1080
        // x 2400 with the inset of 90, corner 2 is therefore expected at (1040, 2270).
        const auto k = rig.ui->screen_corners(rig.find("Canvas/Restart"));
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " inset " + std::to_string(c.top_inset));
        // Top-right corner 40 reference pixels in from the safe area's corner.
        EXPECT_NEAR(k[2].x, float(c.w) - 40.0f * s, 0.01f);
        EXPECT_NEAR(k[2].y, float(c.h) - c.top_inset - 40.0f * s, 0.01f);
        EXPECT_NEAR(k[2].x - k[0].x, 200.0f * s, 0.01f);
        EXPECT_NEAR(k[2].y - k[0].y, 140.0f * s, 0.01f);
        const vec2 mid = rig.ui->screen_centre(rig.find("Canvas/Title"));
        EXPECT_NEAR(mid.x, float(c.w) * 0.5f, 0.01f);
        // The centre is that of the safe area, not of the screen: with 2400 high and 90 off the
        // top it lies at 1155 instead of 1200.
        EXPECT_NEAR(mid.y, (float(c.h) - c.top_inset) * 0.5f, 0.01f);
    }
}

// The button's pivot is its top-right corner, so corner 2 is the fixed point in both halves of the
// test and the other corners are measured against it.
TEST(UiLayout, ScaleAndRotationOfTheObjectApplyAroundThePivot) {
    UiRig rig;
    rig.build(kScreen);
    ss::ObjectRef b = rig.find("Canvas/Restart");
    const auto before = rig.ui->screen_corners(b);
    b.set_local_scale({0.5f, 0.5f, 1.0f});
    const auto half = rig.ui->screen_corners(b);
    EXPECT_NEAR(half[2].x, before[2].x, 0.01f);  // the pivot (top right) stays
    EXPECT_NEAR(half[2].x - half[0].x, (before[2].x - before[0].x) * 0.5f, 0.01f);
    // Back to full size first, so that the turn is measured against the same `before` corners.
    b.set_local_scale({1, 1, 1});
    b.set_local_euler_angles({0, 0, 90});
    const auto turned = rig.ui->screen_corners(b);
    EXPECT_NEAR(turned[2].x, before[2].x, 0.01f);
    // Relative to the pivot, corner 0 lies at (-200, -140) in reference units. A quarter turn
    // takes it to (140, -200), so its height difference is now the old width. The absolute value
    // leaves the direction of the turn unchecked.
    EXPECT_NEAR(std::abs(turned[0].y - turned[2].y), before[2].x - before[0].x, 0.01f);
}

TEST(UiInput, APressOnAButtonCallsItsMethodAndStartsNoSwipe) {
    UiRig rig;
    rig.build(kScreen);
    auto* counter = rig.find("Player").get<Counter>().get();
    auto* swipe = rig.find("Player").get<game::SwipeControl>().get();
    const vec2 at = rig.ui->screen_centre(rig.find("Canvas/Restart"));
    // A long drag that starts on the button: the button is pressed, no swipe.
    rig.input.drag(rig.frame_no, at, at + vec2(-300, -300), 3);
    // Both flags gather over the frames, so a swipe or a hold seen after any one of the steps
    // counts. Six steps leave room for the three-frame drag and its release.
    bool swiped = false, held_seen = false;
    for (int i = 0; i < 6; ++i) {
        rig.step();
        // The drag goes down and to the left, so these are the two directions it could be taken
        // for.
        swiped |= swipe->swipe_left || swipe->swipe_down;
        held_seen |= rig.find("Canvas/Restart").get<ss::ui::Button>()->held() || rig.ui->pointer_captured();
    }
    EXPECT_FALSE(swiped);
    EXPECT_TRUE(held_seen);
    // Released away from the button: no click.
    EXPECT_EQ(counter->hits, 0);
    // Pressed and released over it: one call with the layout's argument.
    rig.input.press(rig.frame_no, at);
    // The release comes one frame after the press, hence the two steps below: the first delivers
    // the press, the second the release that makes the click.
    rig.input.release(rig.frame_no + 1, at);
    rig.step();
    rig.step();
    EXPECT_EQ(counter->hits, 1);
    EXPECT_EQ(counter->last_arg, 7);
    EXPECT_FALSE(rig.ui->pointer_captured());
    // The same drag away from any element is a swipe.
    const vec2 free_spot(270, 300);
    // `swiped` is still false from the first drag, so it can be reused. This drag ends at x = -30,
    // past the left edge, and must still count as a swipe.
    rig.input.drag(rig.frame_no, free_spot, free_spot + vec2(-300, 0), 3);
    for (int i = 0; i < 6; ++i) {
        rig.step();
        swiped |= swipe->swipe_left;
    }
    EXPECT_TRUE(swiped);
    // Still the one hit from the click above: the swipe pressed nothing.
    EXPECT_EQ(counter->hits, 1);
}

// The pointer goes down right on the button's centre. What sets it apart from a finger's press is
// the fourth value of the down event, true here and left out in the other tests; with it the
// button must let the press through to the swipe detector.
TEST(UiInput, AKeysSwipeOverAButtonIsASwipeNotAPress) {
    UiRig rig;
    rig.build(kScreen);
    auto* counter = rig.find("Player").get<Counter>().get();
    auto* swipe = rig.find("Player").get<game::SwipeControl>().get();
    const vec2 at = rig.ui->screen_centre(rig.find("Canvas/Restart"));
    // As the window makes it for the left arrow: a press, a move, the release.
    rig.input.at(rig.frame_no, {ss::InputEvent::Kind::PointerDown, at, {}, true});
    rig.input.at(rig.frame_no + 1, {ss::InputEvent::Kind::PointerMove, at + vec2(-270, 0), {}});
    rig.input.at(rig.frame_no + 2, {ss::InputEvent::Kind::PointerUp, at + vec2(-270, 0), {}});
    bool swiped = false;
    // One step for each of the three events, with the flag read after each step.
    for (int i = 0; i < 3; ++i) {
        rig.step();
        swiped |= swipe->swipe_left;
    }
    EXPECT_TRUE(swiped);
    EXPECT_EQ(counter->hits, 0);
}

// The layout's 120 units scale by the smaller of w / 1080 and h / 1920. For 900 x 600 that is
// min(0.833, 0.3125), giving 37.5 pixels; for 360 x 800 it is min(0.333, 0.417), giving 40.
TEST(UiInput, TheSwipeDeadZoneIsInReferenceUnitsAndScalesWithTheScreen) {
    struct Case { int w, h; float pixels; };
    for (const Case c : {Case{1080, 1920, 120}, Case{540, 960, 60}, Case{360, 800, 40}, Case{1080, 2400, 120},
                         Case{900, 600, 37.5f}}) {
        UiRig rig;
        rig.build(kScreen);
        rig.ui->set_screen(c.w, c.h);
        auto* swipe = rig.find("Player").get<game::SwipeControl>().get();
        EXPECT_FLOAT_EQ(swipe->deadzone_pixels(), c.pixels) << c.w << "x" << c.h;
        // Just beyond it swipes, just inside it does not.
        const vec2 at(float(c.w) * 0.5f, float(c.h) * 0.3f);
        std::string got;
        // One pixel short, then one pixel over: 36.5 and 38.5 for a dead zone of 37.5. The order
        // matters, as `got` records one character per travel and must read ".U".
        for (float travel : {c.pixels - 1.0f, c.pixels + 1.0f}) {
            rig.input.at(rig.frame_no, {ss::InputEvent::Kind::PointerDown, at, {}});
            // Down and up fall in the same frame, so a single step has to judge the whole swipe.
            // Positive y is up.
            rig.input.at(rig.frame_no, {ss::InputEvent::Kind::PointerUp, at + vec2(0, travel), {}});
            rig.step();
            got += swipe->swipe_up ? 'U' : '.';
        }
        EXPECT_EQ(got, ".U") << c.w << "x" << c.h;
    }
}

// Here press() is called directly with no pointer event, and its result tells whether the button's
// method ran. The cases share one rig, so each puts back what it changed before the next begins.
TEST(UiInput, HeadlessPressesFollowVisibilityAndReportMissingTargets) {
    UiRig rig;
    rig.build(kScreen);
    ss::ObjectRef button = rig.find("Canvas/Restart");
    auto* counter = rig.find("Player").get<Counter>().get();
    EXPECT_TRUE(ss::ui::press(rig.engine, button));
    EXPECT_EQ(counter->hits, 1);

    ss::ObjectRef canvas = rig.find("Canvas");
    canvas.set_active(false);  // the panel is hidden: nothing is pressed or hit
    EXPECT_FALSE(ss::ui::press(rig.engine, button));
    EXPECT_TRUE(rig.ui->hit(rig.ui->screen_centre(button)).empty());
    canvas.set_active(true);
    // The canvas had its first frame in build(), so it can be hit again at once, with no step
    // after it is shown.
    EXPECT_EQ(rig.ui->hit(rig.ui->screen_centre(button)), button);

    button.get<ss::ui::Button>()->interactable = false;
    EXPECT_FALSE(ss::ui::press(rig.engine, button));
    button.get<ss::ui::Button>()->interactable = true;

    // The method is looked up by name at the time of the press, so changing the string is enough
    // to make the next press fail.
    button.get<ss::ui::Button>()->method = "NoSuchMethod";
    EXPECT_FALSE(ss::ui::press(rig.engine, button));
    EXPECT_FALSE(ss::ui::press(rig.engine, rig.find("Canvas/Title")));  // no Button there

    // The target is gone: the press ends in the catch boundary, the game goes on.
    button.get<ss::ui::Button>()->method = "Hit";
    // `counter` points into the player and must not be read from here on.
    rig.find("Player").destroy();
    rig.step();
    // Read after the failed presses above, so that whatever they added doesn't blur the count for
    // this one.
    const uint64_t before = rig.engine.errors_caught();
    EXPECT_FALSE(ss::ui::press(rig.engine, button));
    EXPECT_EQ(rig.engine.errors_caught(), before + 1);
}

TEST(UiSlider, ValueStaysInRangeAndMovesItsFillAndHandle) {
    UiRig rig;
    rig.build(R"({"objects": [{"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
      {"name": "Bar", "components": [{"class": "RectTransform", "size": [800, 60]},
                                     {"class": "Slider", "fill": "Canvas/Bar/Fill", "handle": "Canvas/Bar/Knob", "interactable": true}],
       "children": [{"name": "Fill", "components": [{"class": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]},
                                                    {"class": "Image", "colour": "#44cc88"}]},
                    {"name": "Knob", "components": [{"class": "RectTransform", "size": [60, 60]}, {"class": "Image"}]}]}]}]})");
    auto* slider = rig.find("Canvas/Bar").get<ss::ui::Slider>().get();
    // The first pair spells out its type, which the bare braces after it take on. 1.7 is cut to 1
    // and -2 to 0, and `value` shows it straight after the call.
    for (auto [in, out] : {std::pair{0.5f, 0.5f}, {1.7f, 1.0f}, {-2.0f, 0.0f}, {1.0f, 1.0f}}) {
        slider->set_value(in);
        EXPECT_FLOAT_EQ(slider->value, out);
    }
    // The fill's anchors stretch it over the whole bar in the layout, so a narrower fill can only
    // come from the slider. At 0.25 of a bar 800 units wide, the fill is 200 wide and the knob's
    // centre sits 200 from the left end.
    slider->set_value(0.25f);
    const auto bar = rig.ui->screen_corners(rig.find("Canvas/Bar"));
    const auto fill = rig.ui->screen_corners(rig.find("Canvas/Bar/Fill"));
    EXPECT_NEAR(fill[2].x - fill[0].x, (bar[2].x - bar[0].x) * 0.25f, 0.01f);
    EXPECT_NEAR(rig.ui->screen_centre(rig.find("Canvas/Bar/Knob")).x, bar[0].x + (bar[2].x - bar[0].x) * 0.25f, 0.01f);
    // Dragging along the bar sets the value.
    const vec2 at = bar[0] + (bar[2] - bar[0]) * 0.75f;
    // The point is on the bar's diagonal, 600 of 800 units along and 45 of 60 up, so it is inside
    // the bar but well away from the knob at 200. The pointer doesn't move between press and
    // release; its position alone sets the value.
    rig.input.press(rig.frame_no, at);
    rig.input.release(rig.frame_no + 1, at);
    rig.step();
    rig.step();
    EXPECT_NEAR(slider->value, 0.75f, 0.01f);
}

TEST(UiDraw, ParentsDrawBeforeChildrenAndHiddenObjectsNotAtAll) {
    UiRig rig;
    rig.build(kScreen);
    std::vector<ss::ui::UiQuad> quads;
    rig.ui->build(quads);
    // The counts below include glyphs, so a font that failed to load stops the test here with its
    // own error.
    ASSERT_TRUE(rig.ui->font().ok()) << rig.ui->font().error();
    // The button's rounded rect, then "Hi": two shadow glyphs and two glyphs.
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_EQ(quads[0].kind, ss::ui::UiQuad::Shape);
    EXPECT_GT(quads[0].radius, 0.0f);
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(quads[i].kind, ss::ui::UiQuad::Text);
    EXPECT_LT(quads[1].colour.a, 1.0f);  // the shadow first
    EXPECT_EQ(quads[4].colour, ss::Colour(1.0f));
    rig.find("Canvas/Title").set_active(false);
    rig.ui->build(quads);
    // The list is filled afresh by build(), not added to: the same vector goes from 5 quads to the
    // button's 1.
    EXPECT_EQ(quads.size(), 1u);
}

TEST(UiDraw, LabelsAlignAndShrinkWithinTheirRect) {
    UiRig rig;
    rig.build(R"({"objects": [{"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
      {"name": "L", "components": [{"class": "RectTransform", "size": [400, 100]},
                                   {"class": "Label", "text": "MMMMMMMMMMMM", "font_size": 100, "shadow": false, "align": 0}]}]}]})");
    rig.step();
    auto* label = rig.find("Canvas/L").get<ss::ui::Label>().get();
    const auto box = rig.ui->screen_corners(rig.find("Canvas/L"));
    std::vector<ss::ui::UiQuad> q;
    // Rebuilds the quads and returns the leftmost and rightmost x of the glyphs. With no glyphs it
    // returns 1e9 and -1e9, so the left-edge check below fails instead of passing on nothing.
    auto span = [&] {
        rig.ui->build(q);
        float lo = 1e9f, hi = -1e9f;
        for (auto& g : q) { lo = std::min(lo, g.origin.x); hi = std::max(hi, g.origin.x + g.axis_x.x); }
        return std::pair{lo, hi};
    };
    auto [lo, hi] = span();
    EXPECT_NEAR(lo, box[0].x, 6.0f);      // left aligned (glyph padding aside)
    EXPECT_LT(hi, box[2].x + 6.0f);       // shrunk into the rect: on unless a layout turns it off
    // Takes effect at the next build() inside span(), without a frame in between.
    label->shrink_to_fit = false;
    std::tie(lo, hi) = span();
    EXPECT_GT(hi, box[2].x + 50.0f);      // too wide for the rect
    // C3 97 is one two-byte character: (0x03 << 6) | 0x17 = 0xD7. FF can't begin a character in
    // UTF-8, so it becomes the replacement character FFFD.
    EXPECT_EQ(ss::ui::decode_utf8("x\xC3\x97\xFF"), (std::vector<uint32_t>{'x', 0xD7, 0xFFFD}));
}

// The text's drawn box stays inside its rect, whatever the text: too wide,
// too tall (lines), a counter of up to seven digits; text that fits keeps its size.
TEST(UiDraw, TextShrinksToFitItsRectInWidthAndHeight) {
    struct Case { const char* text; float w, h, font; bool shrinks; };
    // The cases separate the two limits: "Hi" at size 100 has width to spare in 400 but not height
    // in 40, and the three lines at size 60 don't fit a height of 120.
    const Case cases[] = {
        {"0", 170, 90, 58, false},        {"99999", 170, 90, 58, true},    {"9999999", 170, 90, 58, true},
        {"Astronaut", 300, 64, 44, false}, {"Gentleman", 200, 64, 44, true}, {"One\nTwo\nThree", 600, 120, 60, true},
        {"Hi", 400, 40, 100, true},        {"Level complete!", 980, 170, 112, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UiRig rig;
        rig.build(R"({"objects": [{"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
          {"name": "L", "components": [{"class": "RectTransform"}, {"class": "Label", "shadow": false}]}]}]})");
        ss::ObjectRef l = rig.find("Canvas/L");
        l.get<ss::ui::RectTransform>()->size = {c.w, c.h};
        l.get<ss::ui::Label>()->text = c.text;
        l.get<ss::ui::Label>()->font_size = c.font;
        rig.step();
        // If the label isn't among the elements, `e` stays as constructed, and the assert on its
        // text stops the test before the scale and box are compared.
        ss::ui::UiElement e;
        for (const ss::ui::UiElement& x : rig.ui->elements())
            if (x.obj == l) e = x;
        ASSERT_TRUE(e.text);
        if (c.shrinks) EXPECT_LT(e.text_scale, 0.999f);
        else EXPECT_FLOAT_EQ(e.text_scale, 1.0f);
        // Checked for the texts that keep their size too, with half a pixel of slack on each side.
        EXPECT_GE(e.text_min.x, e.corners[0].x - 0.5f);
        EXPECT_LE(e.text_max.x, e.corners[2].x + 0.5f);
        EXPECT_GE(e.text_min.y, e.corners[0].y - 0.5f);
        EXPECT_LE(e.text_max.y, e.corners[2].y + 0.5f);
    }
}

// What fills a panel's labels runs in the panel's first frame; a panel shown
// later in a frame (a routine, a button) must not be drawn with the values
// its layout was written with before that.
struct Filler : ss::Component {
    ss::Ref<ss::ui::Label> label;
    // Differs from the layout's "LEVEL 1", so the test can tell which of the two was drawn.
    void on_first_frame() override { label->text = "LEVEL 7"; }
};
// Sits on the canvas, not on the panel it opens, because the panel starts inactive.
struct Opener : ss::Component {
    ss::ObjectRef panel;
    int at_frame = 3, frames = 0;
    void on_frame() override {
        // Equality makes this fire once, in the third call.
        if (++frames == at_frame) panel.set_active(true);
    }
};

// build() runs frame 1 and the loop frames 2 to 7. In frame 2 the panel is still hidden, in frame
// 3 the opener shows it but it isn't drawn yet, and frames 4 to 7 draw it.
TEST(UiDraw, APanelShownMidFrameIsDrawnOnlyAfterItsFirstFrame) {
    UiRig rig;
    rig.engine.registry().add<Filler>("Filler").field("label", &Filler::label);
    rig.engine.registry().add<Opener>("Opener").field("panel", &Opener::panel);
    rig.build(R"({"objects": [{"name": "Canvas", "components": [{"class": "Canvas"}, {"class": "Opener", "panel": "Canvas/Panel"}],
      "children": [{"name": "Panel", "active": false,
                    "components": [{"class": "RectTransform", "size": [900, 900]}, {"class": "Image", "raycast": true},
                                   {"class": "Filler", "label": "Canvas/Panel/Level"}],
                    "children": [{"name": "Level", "components": [{"class": "RectTransform", "size": [800, 120]},
                                                                  {"class": "Label", "text": "LEVEL 1"}]},
                                 {"name": "Close", "components": [{"class": "RectTransform", "size": [200, 100]},
                                                                  {"class": "Image"}, {"class": "Button"}]}]}]}]})");
    ss::ObjectRef panel = rig.find("Canvas/Panel"), level = rig.find("Canvas/Panel/Level");
    std::vector<ss::ui::UiQuad> quads;
    int drawn_frames = 0;
    for (int f = 0; f < 6; ++f) {
        rig.step();
        rig.ui->build(quads);
        if (!panel.active_self()) continue;
        const bool drawn = rig.ui->drawn(level);
        const bool has_text = std::any_of(quads.begin(), quads.end(), [](auto& q) { return q.kind == ss::ui::UiQuad::Text; });
        // "Level" is the one label in this layout, so a text quad means that it was drawn, and
        // drawn() has to agree with the quads.
        EXPECT_EQ(has_text, drawn);
        if (!drawn) {
            // Neither drawn nor in the way: no hit, no cover.
            EXPECT_TRUE(quads.empty());
            // Both points would otherwise be taken: this one lies on a button, the next on the
            // panel's image, which has `raycast` set.
            EXPECT_TRUE(rig.ui->hit(rig.ui->screen_centre(rig.find("Canvas/Panel/Close"))).empty());
            EXPECT_FALSE(rig.ui->covered(rig.ui->screen_centre(panel)));
            continue;
        }
        ++drawn_frames;
        EXPECT_EQ(level.get<ss::ui::Label>()->text, "LEVEL 7") << "drawn with its layout's text";
        EXPECT_TRUE(rig.ui->covered(rig.ui->screen_centre(panel)));
    }
    // Without this count the test would also pass if the panel were never drawn at all.
    EXPECT_EQ(drawn_frames, 4) << "shown in frame 3, drawn from frame 4 on (of 7)";
}

}  // namespace
