// Drawn frames under Xvfb and Mesa: a lit scene with a shadow, the level
// scene with its character and UI, a button pressed through the pointer,
// a resize that keeps the canvas anchored, and the draw-call budget.
#include "app/play_session.h"
#include "app/window.h"
#include "engine/layout/layout.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/scene_target.h"
#include "engine/ui/ui_system.h"
#include "tests/render/generated_level.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using ss::vec2;
using ss::vec3;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ss::vec3 at(int x, int y) const {  // y from the top
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return vec3(p[0], p[1], p[2]);
    }
    float brightness(int x, int y) const { const vec3 c = at(x, y); return (c.r + c.g + c.b) / 3.0f; }
};

// Draws a frame of the window's size, or of width x height as a smaller window would.
Picture draw(app::GameWindow& w, ss::Engine& e, ss::DrawStats* stats = nullptr, int width = 0, int height = 0) {
    Picture p;
    w.size(p.width, p.height);
    if (width > 0) {
        p.width = width;
        p.height = height;
    }
    const ss::DrawStats s = w.draw(e, p.width, p.height);
    if (stats) *stats = s;
    p.rgba = ss::GlRenderer::read_pixels(p.width, p.height);
    return p;
}

// The pixel (from the top left) where a world point shows.
vec2 on_screen(const ss::CameraPose& cam, int w, int h, vec3 world) {
    const ss::vec4 c = ss::view_projection(cam, float(w) / float(h)) * ss::vec4(world, 1.0f);
    const vec2 ndc = vec2(c) / c.w;
    return {(ndc.x * 0.5f + 0.5f) * float(w), (0.5f - ndc.y * 0.5f) * float(h)};
}

struct Counter : ss::Component {
    int hits = 0;
    void Hit() { ++hits; }
};

// A floor, a tall block and a UI: a label on a white panel (top left) and a
// red button anchored to the top right that calls Counter.Hit.
struct LitScene {
    ss::Engine engine;
    ss::MaterialLibrary materials;
    ss::ScriptedInput input;
    std::unique_ptr<ss::ui::UiSystem> ui;
    ss::ObjectRef camera;

    LitScene() {
        ss::register_render_components(engine.registry());
        ss::ui::register_ui_components(engine.registry());
        engine.registry().add<Counter>("Counter").method("Hit", &Counter::Hit);
        ss::Material floor, block;
        floor.name = "floor";
        floor.colour = ss::Colour(0.9f, 0.9f, 0.85f, 1.0f);
        block.name = "block";
        block.colour = ss::Colour(0.3f, 0.5f, 0.9f, 1.0f);
        materials.add(floor);
        materials.add(block);
        engine.set_service<ss::MaterialLibrary>(&materials);
        ui = std::make_unique<ss::ui::UiSystem>(engine);
        engine.set_input_source(&input);
        ss::layout::build_string(engine, R"({"objects": [
          {"name": "Floor", "position": [0, -0.5, 0], "scale": [80, 1, 80],
           "components": [{"class": "MeshRenderer", "mesh": "cube", "materials": ["floor"]}]},
          {"name": "Block", "position": [0, 6, 0], "scale": [6, 12, 6],
           "components": [{"class": "MeshRenderer", "mesh": "cube", "materials": ["block"]}]},
          {"name": "Main Camera", "position": [0, 70, 0], "rotation": [90, 0, 0]},
          {"name": "Canvas", "components": [{"class": "Canvas"}, {"class": "Counter"}], "children": [
            {"name": "Panel", "position": [40, -40, 0],
             "components": [{"class": "RectTransform", "anchor_min": [0, 1], "anchor_max": [0, 1], "pivot": [0, 1], "size": [500, 160]},
                            {"class": "Image", "colour": "#ffffff", "radius": 30},
                            {"class": "Label", "text": "SLIDE", "font_size": 120, "colour": "#000000", "shadow": false}]},
            {"name": "Button", "position": [-40, -40, 0],
             "components": [{"class": "RectTransform", "anchor_min": [1, 1], "anchor_max": [1, 1], "pivot": [1, 1], "size": [160, 160]},
                            {"class": "Image", "colour": "#ff0000", "radius": 20},
                            {"class": "Button", "target": "Canvas", "method": "Hit"}]}]}]})",
                                 "lit-scene");
        engine.frames(1, 0.016f);  // the objects' first frame: the UI draws what has started
        camera = engine.find("Main Camera");
    }
};

TEST(Pixels, SunlitFloorIsBrighterThanTheBlocksShadowAndTheUiDraws) {
    app::GameWindow window(540, 960, true);
    LitScene s;
    ss::DrawStats stats;
    const Picture p = draw(window, s.engine, &stats);
    const ss::CameraPose cam = app::frame_camera(s.engine);
    // The light travels towards -x, -z: the block's shadow lies on that side of it.
    const vec2 shade = on_screen(cam, p.width, p.height, vec3(-5.0f, 0.0f, -4.5f));
    const vec2 sun = on_screen(cam, p.width, p.height, vec3(6.0f, 0.0f, 6.0f));
    const float dark = p.brightness(int(shade.x), int(shade.y)), lit = p.brightness(int(sun.x), int(sun.y));
    EXPECT_GT(lit, dark * 1.2f) << "lit " << lit << ", shadow " << dark;
    EXPECT_GT(dark, 60.0f) << "a shadow keeps the floor's colour";
    // The block's lit top is blue; the UI panel shows black text on white.
    const vec2 top = on_screen(cam, p.width, p.height, vec3(0.0f, 12.0f, 0.0f));
    const vec3 blue = p.at(int(top.x), int(top.y));
    EXPECT_GT(blue.b, blue.r + 40.0f);
    const auto panel = s.ui->screen_corners(s.engine.find("Canvas/Panel"));
    int ink = 0, paper = 0;
    for (int y = int(p.height - panel[2].y) + 4; y < int(p.height - panel[0].y) - 4; ++y)
        for (int x = int(panel[0].x) + 4; x < int(panel[2].x) - 4; ++x) (p.brightness(x, y) < 80.0f ? ink : paper) += 1;
    EXPECT_GT(ink, 300) << "the label's letters";
    EXPECT_GT(paper, ink) << "the panel around them";
    // Sky, shadow and scene batches plus the UI: a handful of calls.
    EXPECT_LE(stats.draw_calls, 8);
    EXPECT_EQ(stats.instances, 2);
}

TEST(Pixels, AMovingBlocksShadowFollowsItAndStaysWhenItSettles) {
    app::GameWindow window(540, 960, true);
    LitScene s;
    ss::ObjectRef block = s.engine.find("Block");
    // The shadow lies about (-5, -4.5) from the block's foot; the sun reaches
    // the floor far from it.
    auto shaded = [&](const Picture& p, float block_x, float x) {
        const ss::CameraPose cam = app::frame_camera(s.engine);
        const vec2 at = on_screen(cam, p.width, p.height, vec3(x, 0.0f, -4.5f));
        const vec2 sun = on_screen(cam, p.width, p.height, vec3(block_x + 6.0f, 0.0f, 6.0f));
        return p.brightness(int(sun.x), int(sun.y)) > p.brightness(int(at.x), int(at.y)) + 15.0f;
    };
    Picture p = draw(window, s.engine);
    EXPECT_TRUE(shaded(p, 0.0f, -5.0f));
    // Two steps of a moving caster: shadows may be drawn a frame before they
    // are shown, so a frame after each step the shadow is where the block
    // is, not where it was.
    block.set_position(vec3(12.0f, 6.0f, 0.0f));
    p = draw(window, s.engine);
    p = draw(window, s.engine);
    EXPECT_TRUE(shaded(p, 12.0f, 7.0f));
    EXPECT_FALSE(shaded(p, 12.0f, -5.0f)) << "the shadow left its first place";
    block.set_position(vec3(-8.0f, 6.0f, 0.0f));
    p = draw(window, s.engine);
    p = draw(window, s.engine);
    EXPECT_TRUE(shaded(p, -8.0f, -13.0f));
    EXPECT_FALSE(shaded(p, -8.0f, 7.0f)) << "the shadow left its second place";
    // Still long enough to go back into the kept map: the shadow stays.
    for (uint64_t i = 0; i <= ss::RenderList::kSettleGathers; ++i) p = draw(window, s.engine);
    EXPECT_TRUE(window.renderer().render_list().moving_shadow_batches().empty());
    EXPECT_TRUE(shaded(p, -8.0f, -13.0f));
    EXPECT_FALSE(shaded(p, -8.0f, 7.0f));
}

TEST(Pixels, APointerPressOnTheButtonCallsItsMethodAndAResizeKeepsItInTheCorner) {
    app::GameWindow window(540, 960, true);
    LitScene s;
    auto red_in_corner = [](const Picture& p) {
        const vec3 c = p.at(p.width - 30, 30);  // 40 reference px in from the top right, 160 big
        return c.r > 200.0f && c.g < 60.0f;
    };
    Picture p = draw(window, s.engine);
    EXPECT_TRUE(red_in_corner(p));
    const vec2 at = s.ui->screen_centre(s.engine.find("Canvas/Button"));
    s.input.press(2, at);  // frame 1 ran in LitScene
    s.input.release(3, at);
    s.engine.frames(3, 0.016f);
    EXPECT_EQ(s.engine.find("Canvas").get<Counter>()->hits, 1);

    // A narrower, shorter screen: the button keeps to the new top-right corner.
    p = draw(window, s.engine, nullptr, 400, 900);
    EXPECT_TRUE(red_in_corner(p)) << "the top-right anchor follows the new edge";
    const auto k = s.ui->screen_corners(s.engine.find("Canvas/Button"));
    EXPECT_NEAR(k[2].x, 400.0f - 40.0f * (400.0f / 1080.0f), 0.5f);
    EXPECT_NEAR(k[2].y, 900.0f - 40.0f * (400.0f / 1080.0f), 0.5f);
}

TEST(Pixels, TheLevelSceneShowsItsBoardCharacterAndLabels) {
    app::Context ctx;
    ctx.log_level = "warn";
    app::GameWindow window(540, 960, true, app::renderer_def(ctx));
    app::PlaySessionDef def;
    def.level_file = std::string(SLIDESTACK_SOURCE_DIR) + "/assets/levels/01_first_slide.level";
    app::PlaySession session(ctx, def);
    ss::Engine& e = session.engine();
    e.frames(20, 0.02f);
    ss::DrawStats stats;
    const Picture p = draw(window, e, &stats);
    const ss::CameraPose cam = app::frame_camera(e);
    // The character: its head is the theme's pink.
    const ss::ObjectRef model = e.find_with_tag("mainplayer");
    ASSERT_FALSE(model.empty());
    const vec2 head = on_screen(cam, p.width, p.height, model.find_child("Head").position());
    int pink = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const vec3 c = p.at(int(head.x) + dx, int(head.y) + dy);
            if (c.r > c.g + 60.0f && c.r > c.b) ++pink;
        }
    EXPECT_GT(pink, 20) << "character head at " << head.x << "," << head.y;
    // The board: the floor cell right of the start is light floor, not sky.
    const vec3 start = e.find_with_tag("Player").position();
    const vec2 floor = on_screen(cam, p.width, p.height, vec3(start.x + 12.0f, 0.0f, start.z));
    const vec3 f = p.at(int(floor.x), int(floor.y));
    EXPECT_GT(f.r + f.g + f.b, 550.0f);
    EXPECT_LT(std::abs(f.r - f.b), 40.0f) << "floor, not the blue sky";
    // Some UI label of the screens is drawn (text quads reach the frame).
    std::vector<ss::ui::UiQuad> quads;
    e.service<ss::ui::UiSystem>()->build(quads);
    EXPECT_TRUE(std::any_of(quads.begin(), quads.end(), [](const ss::ui::UiQuad& q) { return q.kind == ss::ui::UiQuad::Text; }));
    EXPECT_GT(stats.ui_calls, 0);
    EXPECT_LE(stats.draw_calls, 30);
}

TEST(Pixels, ALevelOfThirtyByThirtyWithItsUiStaysWithinThirtyDrawCalls) {
    test_support::TempDir dir("render-budget");
    const std::string file = dir.file("square.level");
    std::ofstream(file) << testlevel::square_level(30);
    app::Context ctx;
    ctx.log_level = "warn";
    app::GameWindow window(540, 960, true, app::renderer_def(ctx));
    app::PlaySessionDef def;
    def.level_file = file;
    app::PlaySession session(ctx, def);
    session.engine().frames(5, 0.02f);
    ss::DrawStats stats;
    draw(window, session.engine(), &stats);
    EXPECT_LE(stats.draw_calls, 30) << stats.shadow_calls << " shadow, " << stats.ui_calls << " UI";
    EXPECT_GT(stats.instances, 50);
}

// Every board shape a level may have is drawn: the widest (256 columns),
// the longest (256 rows), the largest (100 x 100) and those between. The
// camera shows the character on its floor, and a cell at its row is at
// least 8 px wide (a board too big to show whole is followed).
TEST(Pixels, EveryLegalBoardShapeShowsTheCharacterOnItsFloor) {
    struct Case { int cols, rows; };
    for (const Case c : {Case{30, 30}, Case{78, 20}, Case{100, 100}, Case{256, 39}, Case{39, 256}}) {
        SCOPED_TRACE(std::to_string(c.cols) + " columns, " + std::to_string(c.rows) + " rows");
        test_support::TempDir dir("render-boards");
        const std::string file = dir.file("plain.level");
        std::ofstream(file) << testlevel::plain_level(c.cols, c.rows);
        app::Context ctx;
        ctx.log_level = "warn";
        app::GameWindow window(540, 960, true, app::renderer_def(ctx));
        app::PlaySessionDef def;
        def.level_file = file;
        app::PlaySession session(ctx, def);
        ss::Engine& e = session.engine();
        e.frames(5, 0.02f);
        draw(window, e);  // the UI learns the screen's size
        e.frames(40, 0.02f);
        const Picture p = draw(window, e);
        const ss::CameraPose cam = app::frame_camera(e);
        const vec3 start = e.find_with_tag("Player").position();
        const vec2 at = on_screen(cam, p.width, p.height, vec3(start.x, 0.0f, start.z));
        ASSERT_TRUE(at.x > 0.0f && at.x < float(p.width) && at.y > 0.0f && at.y < float(p.height)) << at.x << "," << at.y;
        auto floor_at = [&](vec3 w) {
            const vec2 q = on_screen(cam, p.width, p.height, w);
            const vec3 f = p.at(int(q.x), int(q.y));
            return f.r + f.g + f.b > 550.0f && std::abs(f.r - f.b) < 40.0f;
        };
        EXPECT_TRUE(floor_at(vec3(start.x + 6.0f, 0.0f, start.z))) << "the floor right of the start";
        const vec2 next = on_screen(cam, p.width, p.height, vec3(start.x + 6.0f, 0.0f, start.z));
        EXPECT_GE(std::abs(next.x - at.x), 8.0f) << "a cell's width on screen";
        // The character itself: its pink head.
        const vec2 head = on_screen(cam, p.width, p.height, e.find_with_tag("mainplayer").find_child("Head").position());
        int pink = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const vec3 k = p.at(int(head.x) + dx, int(head.y) + dy);
                if (k.r > k.g + 60.0f && k.r > k.b) ++pink;
            }
        EXPECT_GT(pink, 3) << "character head at " << head.x << "," << head.y;
    }
}

// The scene's size under a budget: a whole ratio when it keeps four fifths
// of the budget (brought up by a blit), else the budget's own fraction.
TEST(Pixels, TheSceneSizeUnderABudgetPrefersAWholeRatio) {
    struct Case {
        int width, height;
        int64_t budget;
        int w, h, ratio;  // ratio 0: brought up by the shader pass
    };
    const Case cases[] = {
        {1170, 2532, 340000, 390, 844, 3},   // a phone at ratio 3
        {1082, 2402, 340000, 361, 801, 3},   // not divisible: rounded up, cut at the edges
        {540, 960, 129600, 270, 480, 2},     // exactly a quarter
        {585, 1266, 340000, 396, 857, 0},    // ratio 1.5: a whole 2 would lose almost half
        {540, 960, 103680, 241, 429, 0},     // a fifth: 3 would lose almost half
        {390, 844, 340000, 390, 844, 1},     // fits: the screen's own size, copied 1:1
        {1170, 2532, 0, 1170, 2532, 1},      // no budget
        {100, 100, 1, 1, 1, 100},            // at least one pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.budget));
        int w = 0, h = 0;
        ss::SceneTarget::scaled_size(c.width, c.height, c.budget, w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        if (c.budget > 0) {
            EXPECT_LE(int64_t(w) * h, c.budget);
        }
        EXPECT_EQ(ss::SceneTarget::whole_ratio(w, h, c.width, c.height), c.ratio);
    }
}

// Under a pixel budget the scene is drawn with fewer pixels and brought up
// to the screen with sharp edges, by a blit at a whole ratio and by the
// shader pass at another; the UI keeps the screen's pixels.
TEST(Pixels, APixelBudgetDrawsTheSceneSmallerAndTheUiAtFullSize) {
    for (const int64_t budget : {int64_t(540 * 960 / 4), int64_t(540 * 960 / 5)}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        LitScene s;
        ss::ObjectRef mark = s.engine.create_object("Mark");
        mark.set_position(vec3(12.0f, 0.02f, 12.0f));
        mark.set_local_scale(vec3(6.0f, 1.0f, 6.0f));
        auto flat = mark.add<ss::MeshRenderer>();
        flat->mesh = "plane";
        flat->materials = {ss::MaterialRef{"block"}};
        ss::RendererDef def;
        def.pixel_budget = budget;
        app::GameWindow window(540, 960, true, def);
        ss::DrawStats stats;
        const Picture p = draw(window, s.engine, &stats);
        EXPECT_LE(stats.scene_pixels, def.pixel_budget);
        EXPECT_GT(stats.scene_pixels, def.pixel_budget * 9 / 10);
        // The block's lit top is still blue, its shadow still on the floor.
        const ss::CameraPose cam = app::frame_camera(s.engine);
        const vec2 top = on_screen(cam, p.width, p.height, vec3(0.0f, 12.0f, 0.0f));
        EXPECT_GT(p.at(int(top.x), int(top.y)).b, p.at(int(top.x), int(top.y)).r + 40.0f);
        const vec2 shade = on_screen(cam, p.width, p.height, vec3(-5.0f, 0.0f, -4.5f));
        const vec2 sun = on_screen(cam, p.width, p.height, vec3(6.0f, 0.0f, 6.0f));
        EXPECT_GT(p.brightness(int(sun.x), int(sun.y)), p.brightness(int(shade.x), int(shade.y)) * 1.2f);
        // Sharp: across the edge of a flat mark on the floor the picture steps
        // from floor to mark within one screen pixel (a plain linear stretch of
        // half the pixels per side blends it over two).
        const vec2 edge = on_screen(cam, p.width, p.height, vec3(9.0f, 0.0f, 12.0f));
        const int y = int(edge.y);
        int soft = 0;
        const float lo = p.brightness(int(edge.x) - 8, y), hi = p.brightness(int(edge.x) + 8, y);
        for (int x = int(edge.x) - 8; x <= int(edge.x) + 8; ++x) {
            const float b = p.brightness(x, y);
            if (b > std::min(lo, hi) + 0.15f * std::abs(hi - lo) && b < std::max(lo, hi) - 0.15f * std::abs(hi - lo)) ++soft;
        }
        EXPECT_GT(std::abs(hi - lo), 30.0f) << "the mark stands out from the floor";
        EXPECT_LE(soft, 1) << "pixels between the floor's and the mark's brightness";
        // The UI's label is drawn at full size: its letters' ink as without the budget.
        const auto panel = s.ui->screen_corners(s.engine.find("Canvas/Panel"));
        int ink = 0;
        for (int yy = int(p.height - panel[2].y) + 4; yy < int(p.height - panel[0].y) - 4; ++yy)
            for (int x = int(panel[0].x) + 4; x < int(panel[2].x) - 4; ++x) ink += p.brightness(x, yy) < 80.0f;
        EXPECT_GT(ink, 300);
    }
}

}  // namespace
