// Pictures of the real game in a hidden window under a virtual X server
// (Mesa's software GL): the level start with two themes and two skins, and
// the two shops open. The PNG files stay in the build folder to be looked
// at; the test checks that the theme changes the board's colours.
#include "app/window.h"
#include "engine/core/log.h"
#include "game/shop/map_shop.h"
#include "game/shop/skin_shop.h"
#include "tests/shop/shop_game.h"
#include "tests/support/picture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using shop_test::ShopGame;

using test_support::Picture;

// Starts the game with `values` stored, runs `frames`, opens `panel` (a path,
// or nothing) and runs three more, then draws one frame into `file`.
Picture take(app::GameWindow& window, const std::map<std::string, int>& values, const std::string& panel,
             const std::string& file) {
    ShopGame g(values);
    std::vector<ss::InputEvent> ignored;
    auto run = [&](int n) {
        for (int i = 0; i < n; ++i) {
            window.pump(ignored);
            g.frames(1);
        }
    };
    run(20);
    if (!panel.empty()) {
        if (panel == "Canvas/SkinsPanel") g.open<game::manageskin>(panel);
        else g.open<game::managesmap>(panel);
        run(3);
    }
    return test_support::shoot(window, g.engine(), file);
}

float distance(ss::vec3 a, ss::vec3 b) { return glm::length(a - b); }

TEST(ShopPictures, ThemesAndSkinsAtTheLevelStartAndTheShopsOpen) {
    ss::init_log("warn");
    app::GameWindow window(540, 960, true);
    const Picture classic = take(window, {}, "", "shop_theme0_skin0.png");
    const Picture night = take(window, {{"activmap", 3}, {"activmaterial", 3}, {"activmaterialdiban", 3}, {"activSkin", 5}},
                               "", "shop_theme3_skin5.png");
    const Picture forest = take(window, {{"activmap", 2}, {"activmaterial", 2}, {"activmaterialdiban", 2}, {"activSkin", 9}},
                                "", "shop_theme2_skin9.png");
    take(window, {{"coin", 700}, {"skin2", 1}, {"showskin2", 1}, {"activSkin", 2}}, "Canvas/SkinsPanel", "shop_skins.png");
    take(window, {{"coin", 600}, {"map1", 1}, {"showskin11", 1}, {"activmap", 1}}, "Canvas/MapsPanel", "shop_maps.png");

    // The lower middle of the picture is board and surroundings: the night
    // theme is much darker than the classic one, the forest one greener.
    const ss::vec3 c = classic.mean(0.1f, 0.5f, 0.9f, 0.9f), n = night.mean(0.1f, 0.5f, 0.9f, 0.9f),
                   f = forest.mean(0.1f, 0.5f, 0.9f, 0.9f);
    EXPECT_GT(distance(c, n), 0.3f) << "classic " << c.x << " " << c.y << " " << c.z << ", night " << n.x << " " << n.y << " " << n.z;
    EXPECT_LT(n.x + n.y + n.z, c.x + c.y + c.z - 0.6f);
    EXPECT_GT(f.y - f.x, c.y - c.x + 0.05f) << "forest " << f.x << " " << f.y << " " << f.z;
}

}  // namespace
