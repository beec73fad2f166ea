// The cards as a player sees and touches them: the select control of a skin
// or map that is not owned is out of reach (covered by the price panel, or
// hidden), that of an owned one answers (every card of both shops, as the
// UI's own hit test sees them, before and after a purchase; and a finger's
// taps through the real pointer); every skin's preview turns inside its
// own card.
#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"
#include "engine/ui/ui_system.h"
#include "game/play/player_control.h"
#include "game/shop/card_parts.h"
#include "game/shop/map_shop.h"
#include "game/shop/skin_shop.h"
#include "tests/shop/shop_game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using shop_test::ShopGame;

// The centre of the select control's place on `card` (the card's bottom
// strip), whether the control is shown or not.
ss::vec2 select_spot(ss::ui::UiSystem& ui, ss::ObjectRef card) {
    const auto c = ui.screen_corners(card);
    return c[0] + (c[1] - c[0]) * 0.5f + (c[3] - c[0]) * 0.135f;
}

// For every card: what a press on the select spot reaches.
void walk(ShopGame& g, const std::vector<ss::ObjectRef>& cards, const std::set<int>& owned, const char* what) {
    auto& ui = *g.engine().service<ss::ui::UiSystem>();
    for (int n = 0; n < int(cards.size()); ++n) {
        SCOPED_TRACE(std::string(what) + " card " + std::to_string(n));
        const ss::ObjectRef select = cards[size_t(n)].child(2);
        const ss::ObjectRef hit = ui.hit(select_spot(ui, cards[size_t(n)]));
        ASSERT_FALSE(hit.empty());
        if (owned.count(n)) {
            EXPECT_EQ(hit, select) << "reached " << hit.name();
        } else {
            EXPECT_NE(hit, select);
            EXPECT_TRUE(hit.get<ss::ui::Button>().empty() || hit.get<ss::ui::Button>()->method != "selectSkin")
                << "reached " << hit.name() << " on " << hit.parent().name();
        }
    }
}

TEST(ShopReach, SelectControlsOfSkinsNotOwnedAreOutOfReach) {
    // Skin 0 is the default; 3 bought; 5 and 11 won through the offer
    // (owned, not yet shown as bought).
    ShopGame g({{"coin", 5000}, {"skin3", 1}, {"showskin3", 1}, {"skin5", 1}, {"skin11", 1}});
    auto& s = g.open<game::manageskin>("Canvas/SkinsPanel");
    ASSERT_EQ(s.players.size(), 12u);
    walk(g, s.players, {0, 3, 5, 11}, "at the start");
    g.press(s, "btn_buy", 7);
    g.frames(1);
    walk(g, s.players, {0, 3, 5, 7, 11}, "after buying 7");
}

TEST(ShopReach, SelectControlsOfMapsNotOwnedAreOutOfReach) {
    ShopGame g({{"coin", 5000}, {"map2", 1}});
    auto& s = g.open<game::managesmap>("Canvas/MapsPanel");
    ASSERT_EQ(s.players.size(), 6u);
    walk(g, s.players, {0, 2}, "at the start");
    g.press(s, "btn_buy", 4);
    g.frames(1);
    walk(g, s.players, {0, 2, 4}, "after buying 4");
}

}  // namespace

TEST(ShopReach, ATapOnACardNotOwnedBuysAndTheNextTapWears) {
    ShopGame g({{"coin", 5000}});
    auto& s = g.open<game::manageskin>("Canvas/SkinsPanel");
    auto& ui = *g.engine().service<ss::ui::UiSystem>();
    const ss::vec2 six = select_spot(ui, s.players[6]);
    g.tap(six);
    EXPECT_EQ(g.get("skin6"), 1);
    EXPECT_EQ(g.get("activSkin"), 0);
    g.tap(six);
    EXPECT_EQ(g.get("activSkin"), 6);
    // A bonus skin's card answers nothing until the offer gives it.
    g.tap(select_spot(ui, s.players[10]));
    EXPECT_EQ(g.get("activSkin"), 6);
    EXPECT_EQ(g.get("skin10"), 0);
    EXPECT_FALSE(g.engine().find_component<game::PlayerControl>()->is_Moving) << "a tap on the shop is no swipe";
}


namespace {

// Where a world point shows on the screen (pixels, y up), as the renderer draws it.
ss::vec2 on_screen(const ss::CameraPose& cam, ss::vec3 p, float w, float h) {
    const float t = std::tan(glm::radians(cam.field_of_view) * 0.5f);
    const ss::vec3 d = p - cam.position;
    const float z = glm::dot(d, cam.rotation * ss::vec3(0, 0, 1));
    const float x = glm::dot(d, cam.rotation * ss::vec3(1, 0, 0)) / (z * t * (w / h));
    const float y = glm::dot(d, cam.rotation * ss::vec3(0, 1, 0)) / (z * t);
    return {(x + 1.0f) * 0.5f * w, (y + 1.0f) * 0.5f * h};
}

TEST(ShopReach, EachSkinTurnsInsideItsOwnCard) {
    ShopGame g;
    auto& s = g.open<game::manageskin>("Canvas/SkinsPanel");
    g.frames(2);
    auto& ui = *g.engine().service<ss::ui::UiSystem>();
    const ss::CameraPose cam = g.engine().service<ss::CameraBrain>()->pose();
    std::vector<ss::quat> before;
    std::set<std::string> shapes;
    for (size_t n = 0; n < s.players.size(); ++n) {
        SCOPED_TRACE(n);
        const ss::ObjectRef preview = s.players[n].child(0);
        const ss::ObjectRef model = preview.find_child("Turn/Model");
        ASSERT_FALSE(model.empty());
        // Each skin its own shape: its parts (names, meshes, materials) are no other's.
        std::string shape;
        for (int k = 0; k < model.child_count(); ++k) {
            const auto r = model.child(k).get<ss::MeshRenderer>();
            shape += model.child(k).name() + ":" + r->mesh + ":" + r->material().name + " ";
        }
        EXPECT_TRUE(shapes.insert(shape).second) << "skin " << n << " looks like another: " << shape;
        const auto c = ui.screen_corners(preview);
        const auto* turn = preview.find_child("Turn").get<game::shop_preview>().get();
        const ss::vec3 middle = model.position() + cam.rotation * ss::vec3(0, 1, 0) * (turn->model_centre * model.lossy_scale().y);
        const ss::vec2 p = on_screen(cam, middle, float(ui.width()), float(ui.height()));
        EXPECT_GT(p.x, c[0].x);
        EXPECT_LT(p.x, c[2].x);
        EXPECT_GT(p.y, c[0].y);
        EXPECT_LT(p.y, c[2].y);
        before.push_back(model.rotation());
    }
    g.frames(10);
    for (size_t n = 0; n < s.players.size(); ++n)
        EXPECT_LT(std::abs(glm::dot(before[n], s.players[n].child(0).find_child("Turn/Model").rotation())), 0.9999f)
            << "skin " << n << " does not turn";
}

}  // namespace

// With the banner up, each shop's FREE +40 lies above it and a finger's tap
// on it pays 40; a tap on the banner pays nothing.
TEST(ShopReach, FreeCoinsSitAboveTheBannerAndATapPaysForty) {
    for (const char* panel : {"Canvas/SkinsPanel", "Canvas/MapsPanel"}) {
        SCOPED_TRACE(panel);
        ShopGame g({{"coin", 150}});
        g.frames(2);  // the banner is drawn from the frame after the request
        if (std::string(panel) == "Canvas/SkinsPanel") g.open<game::manageskin>(panel);
        else g.open<game::managesmap>(panel);
        auto& ui = *g.engine().service<ss::ui::UiSystem>();
        const ss::ObjectRef banner = g.find("AdsOverlay/Banner");
        ASSERT_TRUE(banner.active_in_hierarchy()) << "the banner is up";
        const ss::ObjectRef bonus = g.find(std::string(panel) + "/Bonus");
        const auto b = ui.screen_corners(bonus);
        EXPECT_GE(b[0].y, ui.screen_corners(banner)[2].y - 0.5f) << "FREE +40 above the banner";
        g.tap(ui.screen_centre(banner));
        EXPECT_EQ(g.get("coin"), 150);
        g.tap(ui.screen_centre(bonus));
        EXPECT_EQ(g.get("coin"), 190);
    }
}
