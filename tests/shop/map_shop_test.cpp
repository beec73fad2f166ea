// The map shop in the real level scene, and the theme it selects at the
// next level start.
#include "engine/render/render_data.h"
#include "engine/ui/ui.h"
#include "game/play/player_control.h"
#include "game/shop/map_shop.h"
#include "tests/shop/shop_game.h"

#include <gtest/gtest.h>

namespace {

using game::managesmap;
using shop_test::ShopGame;

// Each test seeds the store, opens the maps panel through its button and presses the shop's
// methods by name, then checks three places against each other: the store's keys, the children
// shown on each card, and the coin label. Seeds have to go in through the ShopGame constructor,
// because they must be stored before the level scene loads. The last test also leaves the shop, to
// see the stored choice reach the board.
const char* kPanel = "Canvas/MapsPanel";

bool shown(ss::ObjectRef o) { return o.active_self(); }
// Child 2 shows on an owned card, children 1, 3 and 5 on one not owned; child 3 holds the price
// label as its child 0. A card number out of range throws.
ss::ObjectRef card(managesmap& s, int n, int child) { return s.players.at(size_t(n)).child(child); }
std::string text_of(ss::ObjectRef o) { return o.get<ss::ui::Label>()->text; }

TEST(MapShop, CardZeroAlwaysShowsAsOwned) {
    // Card 0 counts as owned whatever map0 holds, so a stored 0 must not bring its price panel
    // back.
    for (int flag : {0, 1, 7}) {
        SCOPED_TRACE(flag);
        ShopGame g({{"map0", flag}, {"coin", 300}, {"map2", 1}});
        auto& s = g.open<managesmap>(kPanel);
        EXPECT_TRUE(shown(card(s, 0, 2)));
        EXPECT_FALSE(shown(card(s, 0, 3)));
        EXPECT_EQ(text_of(s.cantbuys[0].child(0)), std::to_string(s.price[0]));
        EXPECT_EQ(s.coincorner->text, "300");
        for (int n = 1; n <= 5; ++n) {
            EXPECT_EQ(shown(card(s, n, 2)), n == 2) << n;
            EXPECT_EQ(shown(card(s, n, 3)), n != 2) << n;
            EXPECT_EQ(text_of(card(s, n, 3).child(0)), std::to_string(s.price[size_t(n)]));
        }
        EXPECT_TRUE(shown(s.activebackground[0]));
        EXPECT_TRUE(game::PlayerControl::instance->game_stop);
    }
}

TEST(MapShop, BuyingMapThreeMarksItOwnedOnItsCardAndKeepsTheSelection) {
    // The price is read from the scene by a first game, since the second needs its coins stored
    // before loading; each game has its own store folder.
    ShopGame probe;
    const int price = probe.open<managesmap>(kPanel).price[3];
    ShopGame g({{"coin", price + 5}, {"activmap", 1}, {"map1", 1}});
    auto& s = g.open<managesmap>(kPanel);
    g.press(s, "btn_buy", 3);
    EXPECT_EQ(g.played, std::vector<std::string>{"openskin"});
    EXPECT_EQ(g.get("map3"), 1);
    // A map's flag is showskin1 followed by its number, so map 3 uses showskin13.
    EXPECT_EQ(g.get("showskin13"), 1);
    EXPECT_EQ(g.get("showskin11"), 1);  // map 1, owned before, is marked too
    EXPECT_EQ(g.get("countmap"), 1);
    EXPECT_EQ(g.get("coin"), 5);
    EXPECT_EQ(s.coincorner->text, "5");
    EXPECT_TRUE(shown(card(s, 3, 2)));
    EXPECT_FALSE(shown(card(s, 3, 1)));
    EXPECT_FALSE(shown(card(s, 3, 3)));
    // Cards 0, 1 and 3 are owned by now; these must stay locked.
    for (int n : {2, 4, 5}) {
        EXPECT_FALSE(shown(card(s, n, 2))) << n;
        EXPECT_TRUE(shown(card(s, n, 3))) << n;
        EXPECT_TRUE(shown(card(s, n, 5))) << n;
        EXPECT_TRUE(shown(card(s, n, 1))) << n;
    }
    EXPECT_EQ(g.get("activmap"), 1);
    EXPECT_TRUE(shown(s.activebackground[1]));

    // Pressing buy again: owned, so nothing is charged or counted.
    g.press(s, "btn_buy", 3);
    // press clears the list first, so empty means this press was silent.
    EXPECT_TRUE(g.played.empty());
    EXPECT_EQ(g.get("coin"), 5);
    EXPECT_EQ(g.get("countmap"), 1);
}

TEST(MapShop, SelectingMapTwoWritesAllThreeValuesAndShowsTheThemeAfterBack) {
    ShopGame g({{"map2", 1}});
    auto& s = g.open<managesmap>(kPanel);
    g.press(s, "selectSkin", 2);
    EXPECT_EQ(g.played, std::vector<std::string>{"button"});
    EXPECT_EQ(g.get("activmap"), 2);
    EXPECT_EQ(g.get("activmaterial"), 2);
    EXPECT_EQ(g.get("activmaterialdiban"), 2);
    EXPECT_FALSE(shown(s.activebackground[0]));
    EXPECT_TRUE(shown(s.activebackground[2]));

    g.press(s, "getback");
    EXPECT_EQ(g.played, std::vector<std::string>{"click"});
    // One frame for the reload, one for the new level's start; the player is looked up afterwards.
    g.frames(2);
    auto player = g.engine().find_component<game::PlayerControl>();
    ASSERT_TRUE(player.alive());
    int pieces = 0;
    for (ss::ObjectRef group : player->changeGround)
        for (int k = 0; k < group.child_count(); ++k, ++pieces)
            EXPECT_EQ(group.child(k).get<ss::MeshRenderer>()->material().name, "theme2/floor");
    for (ss::ObjectRef group : player->changeIce)
        for (int k = 0; k < group.child_count(); ++k, ++pieces)
            EXPECT_EQ(group.child(k).get<ss::MeshRenderer>()->material().name, "theme2/cube");
    // Without any pieces the material loops would pass having checked nothing.
    EXPECT_GT(pieces, 0);
    EXPECT_EQ(g.find("Map").child(0).name(), "Map2 Forest");
}

}  // namespace
