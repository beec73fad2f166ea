// How the board reads on a 540x960 screenshot, measured on drawn frames:
// one level in all six map themes (empty gaps against the floor, walls and
// cubes against it, the walls restyled by the theme), and the stack's count
// badge against the stack that `play --json` reports.
#include "app/play_session.h"
#include "app/window.h"
#include "engine/render/gl_renderer.h"
#include "engine/ui/ui_system.h"
#include "game/levels/level_compiler.h"
#include "game/play/stack_look.h"
#include "tests/support/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using ss::vec2;
using ss::vec3;
using game::level::Cell;

// Level paths are built from the source folder, so the tests do not depend on the directory they
// are started in.
const std::string kSource = SLIDESTACK_SOURCE_DIR;

// WCAG relative luminance of an sRGB pixel.
float luminance(vec3 rgb255) {
    // Channels are made linear before they are weighted. The weights add up to 1, so white gives 1
    // and black 0.
    auto lin = [](float c) {
        c /= 255.0f;
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(rgb255.r) + 0.7152f * lin(rgb255.g) + 0.0722f * lin(rgb255.b);
}
// The order of the arguments does not matter. Equal luminances give 1, and white against black
// gives 1.05 / 0.05 = 21.
float contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

// The picture and the camera pose belong together: world points are found in the picture by
// projecting them with that pose, so both must come from the same state of the game.
struct Shot {
    test_support::Picture p;
    ss::CameraPose cam;
    vec3 pixel(vec2 at) const {
        // Points outside the picture read the nearest edge pixel, which keeps the index within the
        // buffer.
        const int x = std::clamp(int(at.x), 0, p.w - 1), y = std::clamp(int(at.y), 0, p.h - 1);
        const uint8_t* c = &p.rgba[size_t(y * p.w + x) * 4];
        return vec3(c[0], c[1], c[2]);
    }
    // Where a world point shows, pixels from the top left.
    vec2 on_screen(vec3 world) const {
        const ss::vec4 c = ss::view_projection(cam, float(p.w) / float(p.h)) * ss::vec4(world, 1.0f);
        const vec2 ndc = vec2(c) / c.w;
        // Clip space has y pointing up while picture rows run down, hence the flip. The centre (0,
        // 0) lands on (270, 480) in a 540x960 picture. The division by w means the point must lie
        // in front of the camera.
        return {(ndc.x * 0.5f + 0.5f) * float(p.w), (0.5f - ndc.y * 0.5f) * float(p.h)};
    }
    // Mean luminance of the 5x5 pixels around a world point.
    float lum(vec3 world) const {
        const vec2 at = on_screen(world);
        float sum = 0.0f;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) sum += luminance(pixel(at + vec2(dx, dy)));
        return sum / 25.0f;
    }
};

// For an even count this takes the upper of the two middle values: 1, 2, 3, 4 gives 3. A few odd
// cells do not shift it as they would a mean. An empty list gives 0.
float median(std::vector<float> v) {
    if (v.empty()) return 0.0f;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Session {
    // Declared before the session, so it is destroyed after it.
    app::Context ctx;
    std::unique_ptr<app::PlaySession> s;
    Session(const std::string& level, int map) {
        ctx.log_level = "warn";
        app::PlaySessionDef def;
        def.level_file = level;
        def.fps = 50.0f;
        def.map = map;
        s = std::make_unique<app::PlaySession>(ctx, def);
    }
    ss::Engine& e() { return s->engine(); }
    Shot shoot(app::GameWindow& w, const std::string& file) {
        Shot shot;
        shot.p = test_support::shoot(w, e(), file);
        shot.cam = app::frame_camera(e());
        return shot;
    }
};

TEST(BoardLook, EveryThemeShowsGapsWallsAndCubesApartFromTheFloor) {
    app::GameWindow window(540, 960, true);
    const std::string level = kSource + "/assets/levels/03_mind_the_gap.level";
    std::vector<float> wall_red;
    for (int map = 0; map < 6; ++map) {
        SCOPED_TRACE("map theme " + std::to_string(map));
        Session s(level, map);
        // Half a second of game time passes before anything is measured.
        s.e().frames(25, 0.02f);
        const Shot shot = s.shoot(window, "board_theme" + std::to_string(map) + ".png");
        const game::level::LevelFile& lv = s.s->level();
        // The stack's badge stands over the board: cells it covers are not measured.
        const auto badge = s.e().service<ss::ui::UiSystem>()->screen_corners(s.e().find_component<game::StackBadge>()->badge());
        // The badge corners count y from the bottom and on_screen from the top, so the point is
        // flipped first: row 100 of 960 becomes 860. Corner 0 is the lower left and corner 2 the
        // upper right. The margin of 3 pixels exceeds the 2 that a 5x5 sample reaches from its
        // centre.
        auto covered = [&](vec3 world) {
            const vec2 at = shot.on_screen(world);
            const float y = float(shot.p.h) - at.y;
            return at.x > badge[0].x - 3 && at.x < badge[2].x + 3 && y > badge[0].y - 3 && y < badge[2].y + 3;
        };
        std::map<Cell, std::vector<float>> lum;
        vec3 wall_colour(0.0f);
        int walls = 0;
        for (int row = 0; row < lv.height; ++row)
            for (int col = 0; col < lv.width; ++col) {
                const vec3 c = game::level::cell_centre(lv, col, row);
                const Cell k = lv.at(col, row).kind;
                if (covered(c)) continue;
                // Each kind is sampled at its own height, because a point at the wrong height can
                // project onto a neighbouring surface. Cells of other kinds are left out.
                if (k == Cell::Gap) lum[k].push_back(shot.lum(vec3(c.x, -0.5f, c.z)));
                if (k == Cell::Floor) lum[k].push_back(shot.lum(c));
                if (k == Cell::Cube) lum[k].push_back(shot.lum(vec3(c.x, 0.25f, c.z)));
                if (k == Cell::Wall) {
                    lum[k].push_back(shot.lum(vec3(c.x, 3.0f, c.z)));
                    wall_colour += shot.pixel(shot.on_screen(vec3(c.x, 3.0f, c.z)));
                    ++walls;
                }
            }
        const float floor = median(lum[Cell::Floor]), gap = median(lum[Cell::Gap]), wall = median(lum[Cell::Wall]),
                    cube = median(lum[Cell::Cube]);
        // The contrast is the same whichever side is lighter, so a theme may have dark gaps on a
        // light floor or the reverse. On a floor of 0.5, a darker gap must be at most about 0.13.
        EXPECT_GE(contrast(gap, floor), 3.0f) << "empty gap " << gap << " on floor " << floor;
        EXPECT_GE(contrast(wall, floor), 1.6f) << "wall " << wall << " on floor " << floor;
        EXPECT_GE(contrast(cube, floor), 1.4f) << "cube " << cube << " on floor " << floor;
        EXPECT_GE(contrast(gap, wall), 1.5f) << "empty gap " << gap << " beside a wall " << wall;
        // The mean red of the walls, from 0 to 255. The lower bound of 1 avoids dividing by zero
        // when no wall was measured.
        wall_red.push_back(wall_colour.r / float(std::max(walls, 1)));
    }
    // The theme repaints the walls too (the level's own theme is the first).
    std::sort(wall_red.begin(), wall_red.end());
    // Only the two extremes are compared, so this asks for a clear spread across the themes, not
    // for a difference between each pair.
    EXPECT_GT(wall_red.back() - wall_red.front(), 80.0f);
}

TEST(BoardLook, TheBadgeOverTheCharacterCountsTheStackThatPlayReports) {
    app::GameWindow window(540, 960, true);
    Session s(kSource + "/tests/render/fixtures/stack_sizes.level", 0);
    s.e().frames(10, 0.02f);
    auto* ui = s.e().service<ss::ui::UiSystem>();
    ASSERT_NE(ui, nullptr);
    std::vector<std::vector<uint8_t>> badges;
    // One session runs through all rounds, so the stack grows from swipe to swipe. Round 0 checks
    // the badge before the first move.
    for (int swipes = 0; swipes <= 5; ++swipes) {
        if (swipes > 0) s.s->driver().play({vec3(1.0f, 0.0f, 0.0f)});
        s.e().frames(10, 0.02f);
        const int stack = s.s->report().stack;
        const int expected[6] = {0, 1, 2, 3, 5, 10};
        // A wrong stack ends the test here, since the later rounds and their pictures build on it.
        ASSERT_EQ(stack, expected[swipes]) << "the fixture's row of cubes";
        ss::Ref<game::StackBadge> badge = s.e().find_component<game::StackBadge>();
        ASSERT_FALSE(badge.empty());
        EXPECT_EQ(badge->text(), std::to_string(stack));
        ASSERT_TRUE(badge->badge().active_in_hierarchy());
        const Shot shot = s.shoot(window, "stack_" + std::to_string(stack) + ".png");
        // The badge sits by the character: its lower left corner above the
        // player's feet on screen, less than a cell to the side.
        const vec3 player = s.e().find_with_tag("Player").position();
        const vec2 feet = shot.on_screen(vec3(player.x, 0.0f, player.z));
        // A point 6 units to the right of the player, projected to the screen, gives the sideways
        // tolerance in pixels, so it follows the camera's distance.
        const vec2 side = shot.on_screen(vec3(player.x + 6.0f, 0.0f, player.z));
        const auto k = ui->screen_corners(badge->badge());
        EXPECT_NEAR(k[0].x, feet.x, std::abs(side.x - feet.x)) << "stack " << stack;
        // After the flip a smaller value is higher in the picture, so the badge's lower edge must
        // be above the feet.
        EXPECT_LT(float(shot.p.h) - k[0].y, feet.y) << "stack " << stack;
        // What it shows: dark digits on the light badge, different for every count.
        std::vector<uint8_t> ink;
        int dark = 0, light = 0;
        // The rows run from the badge's top edge to its bottom edge, both flipped to picture rows.
        // Staying 2 pixels inside keeps its border and the board behind it out of the count.
        for (int y = int(shot.p.h - k[2].y) + 2; y < int(shot.p.h - k[0].y) - 2; ++y)
            for (int x = int(k[0].x) + 2; x < int(k[2].x) - 2; ++x) {
                const float l = luminance(shot.pixel(vec2(x, y)));
                // Each pixel is reduced to dark or light, so later comparisons see the shape of
                // the digits and not small changes in shade.
                ink.push_back(l < 0.3f);
                (l < 0.3f ? dark : light) += 1;
            }
        // A minimum of dark pixels rules out a blank badge, which the comparison with earlier
        // rounds could not do in the first round.
        EXPECT_GT(dark, 20) << "digits of " << stack;
        EXPECT_GT(light, dark) << "the badge around them";
        for (const auto& other : badges) EXPECT_NE(ink, other) << "stack " << stack << " reads like an earlier one";
        badges.push_back(ink);
    }
}

}  // namespace
