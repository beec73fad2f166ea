// Where a player's finger lands on each card: the select control of a skin
// or map that is not owned is out of reach (covered by the price panel, or
// hidden), that of an owned one answers. Walks every card of both shops as
// the UI's own hit test sees them, before and after a purchase.
#include "engine/ui/ui_system.h"
#include "game/shop/managesmap.h"
#include "game/shop/manageskin.h"
#include "tests/shop/shop_game.h"

#include <gtest/gtest.h>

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
