// The skin shop in the real level scene: its panel opened as the skins
// button opens it, its controls pressed as their buttons press them, and
// the store read back.
#include "engine/ui/ui.h"
#include "game/play/player_control.h"
#include "game/shop/skin_shop.h"
#include "tests/shop/shop_game.h"

#include <gtest/gtest.h>

namespace {

using game::manageskin;
using shop_test::ShopGame;

const char* kPanel = "Canvas/SkinsPanel";

bool shown(ss::ObjectRef o) { return o.active_self(); }
ss::ObjectRef card(manageskin& s, int n, int child) { return s.players.at(size_t(n)).child(child); }
std::string text_of(ss::ObjectRef o) { return o.get<ss::ui::Label>()->text; }
std::vector<std::string> sounds(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }
std::string dump(ss::Store& st) {
    std::string out;
    for (const ss::StoreEntry& e : st.entries()) out += e.key + "=" + std::to_string(e.i) + "/" + std::to_string(e.f) + " ";
    return out;
}

TEST(SkinShop, FirstFrameShowsBalancePricesOwnershipAndSelectionAndStopsThePlayer) {
    ShopGame g({{"coin", 250}, {"skin3", 1}, {"activSkin", 3}});
    auto& s = g.open<manageskin>(kPanel);
    EXPECT_EQ(s.coincorner->text, "250");
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(shown(card(s, n, 3)), n != 3);  // the price panel, while not owned
        EXPECT_EQ(text_of(card(s, n, 3).child(0)), std::to_string(s.price[size_t(n)]));
        EXPECT_EQ(text_of(s.cantbuys[size_t(n)].child(0)), std::to_string(s.price[size_t(n)]));
    }
    EXPECT_TRUE(shown(s.activebackground[3]));
    EXPECT_TRUE(shown(s.showskin[3]));
    EXPECT_FALSE(shown(s.activebackground[0]));
    EXPECT_TRUE(game::PlayerControl::instance->game_stop);
    // Prices rise with the skin number.
    for (int n = 2; n <= 9; ++n) EXPECT_GT(s.price[size_t(n)], s.price[size_t(n - 1)]);
}

TEST(SkinShop, BuyingAtExactlyThePriceAndOneCoinShort) {
    for (int short_by : {0, 1}) {
        SCOPED_TRACE(short_by);
        ShopGame probe;
        const int price = probe.open<manageskin>(kPanel).price[4];
        ShopGame g({{"coin", price - short_by}, {"count", 1}});
        auto& s = g.open<manageskin>(kPanel);
        g.press(s, "btn_buy", 4);
        if (short_by == 0) {
            EXPECT_EQ(g.played, sounds({"openskin"}));
            EXPECT_EQ(g.get("coin"), 0);
            EXPECT_EQ(s.coincorner->text, "0");
            EXPECT_EQ(g.get("count"), 2);
            EXPECT_EQ(g.get("skin4"), 1);
            EXPECT_EQ(g.get("showskin4"), 1);
            EXPECT_EQ(g.get("activSkin"), 0);  // buying does not select
        } else {
            EXPECT_TRUE(g.played.empty());
            EXPECT_EQ(g.get("coin"), price - 1);
            EXPECT_EQ(s.coincorner->text, std::to_string(price - 1));
            EXPECT_EQ(g.get("count"), 1);
            EXPECT_EQ(g.get("skin4"), 0);
            EXPECT_EQ(g.get("showskin4"), 0);
        }
    }
}

TEST(SkinShop, BuyingFourWithTwoOwnedRebuildsEveryCard) {
    ShopGame g({{"coin", 5000}, {"skin2", 1}, {"activSkin", 0}});
    auto& s = g.open<manageskin>(kPanel);
    EXPECT_EQ(g.get("showskin2"), 1) << "an owned skin is shown as owned from the shop's first frame";
    g.press(s, "btn_buy", 4);
    EXPECT_EQ(g.get("showskin2"), 1);
    EXPECT_EQ(g.get("showskin4"), 1);
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        const bool owned = n == 2 || n == 4;
        EXPECT_EQ(shown(card(s, n, 1)), !owned);
        EXPECT_EQ(shown(card(s, n, 3)), !owned);
        if (!owned) {
            EXPECT_TRUE(shown(card(s, n, 5)));
            EXPECT_EQ(g.get("showskin" + std::to_string(n)), 0);
        }
    }
    EXPECT_EQ(g.get("activSkin"), 0);
    EXPECT_TRUE(shown(s.activebackground[0]));
}

TEST(SkinShop, AnOwnedSkinIsNotChargedAgain) {
    // Skin 1 is not shown as bought and costs more than the balance: its
    // overlay shows. Pressing buy on owned skin 3 (shown flag 1) takes no
    // coins and writes nothing; the closing step still hides entry 1 of the
    // overlays, which the next refresh shows again.
    ShopGame g({{"coin", 60}, {"count", 3}, {"skin3", 1}, {"showskin3", 1}});
    auto& s = g.open<manageskin>(kPanel);
    ASSERT_TRUE(shown(s.cantbuys[1]));
    const std::string before = dump(g.store());
    g.press(s, "btn_buy", 3);
    EXPECT_TRUE(g.played.empty());
    EXPECT_EQ(g.get("coin"), 60);
    EXPECT_EQ(g.get("count"), 3);
    EXPECT_EQ(dump(g.store()), before);
    EXPECT_FALSE(shown(s.cantbuys[1]));
    g.frames(1);
    EXPECT_TRUE(shown(s.cantbuys[1]));
}

TEST(SkinShop, TheCoinBonusTwiceAddsEightyAndTheNextFixedStepRefreshesTheOverlays) {
    ShopGame g({{"coin", 150}});
    auto& s = g.open<manageskin>(kPanel);
    ASSERT_LT(150, s.price[2]);
    ASSERT_GE(230, s.price[2]);
    ASSERT_LT(230, s.price[3]);
    ASSERT_TRUE(shown(s.cantbuys[2]));
    g.press(s, "btn_reward_coins");
    g.press(s, "btn_reward_coins");
    EXPECT_EQ(g.get("coin"), 230);
    EXPECT_EQ(s.coincorner->text, "230");
    EXPECT_TRUE(shown(s.cantbuys[2]));  // until the refresh
    g.frames(1);
    EXPECT_FALSE(shown(s.cantbuys[1]));
    EXPECT_FALSE(shown(s.cantbuys[2]));
    EXPECT_TRUE(shown(s.cantbuys[3]));
}

TEST(SkinShop, SelectThenBackWearsTheSkinAtTheNextLevelStart) {
    ShopGame g({{"skin3", 1}, {"skin5", 1}, {"activSkin", 5}});
    auto& s = g.open<manageskin>(kPanel);
    ASSERT_TRUE(shown(s.activebackground[5]));
    g.press(s, "selectSkin", 3);
    EXPECT_EQ(g.played, sounds({"button"}));
    EXPECT_EQ(g.get("activSkin"), 3);
    EXPECT_FALSE(shown(s.activebackground[5]));
    EXPECT_FALSE(shown(s.showskin[5]));
    EXPECT_TRUE(shown(s.activebackground[3]));
    EXPECT_TRUE(shown(s.showskin[3]));

    g.press(s, "getback");
    EXPECT_EQ(g.played, sounds({"button"}));
    g.frames(2);  // the reload at the end of the frame, then the level's first frame
    auto player = g.engine().find_component<game::PlayerControl>();
    ASSERT_TRUE(player.alive());
    EXPECT_EQ(player->character_model.name(), "Skin3 Gentleman");
    EXPECT_FALSE(player->game_stop);
    EXPECT_FALSE(g.find(kPanel).active_self());
}

}  // namespace

// A skin claimed from the free-skin offer carries the owned flag alone; the
// shop shows its card as owned all the same, with "WEAR" in reach.
TEST(SkinShop, ASkinClaimedFromTheOfferShowsAsOwned) {
    for (int n : {1, 5, 9}) {
        SCOPED_TRACE(n);
        ShopGame g({{"coin", 0}, {"skin" + std::to_string(n), 1}});
        auto& s = g.open<manageskin>(kPanel);
        g.frames(2);  // the fixed steps' refresh of the locks and overlays
        EXPECT_EQ(g.get("showskin" + std::to_string(n)), 1);
        EXPECT_FALSE(shown(card(s, n, 3))) << "no price";
        EXPECT_FALSE(shown(s.locks[size_t(n)])) << "no padlock";
        EXPECT_FALSE(shown(s.cantbuys[size_t(n)]));
        EXPECT_TRUE(shown(s.locks[size_t(n == 1 ? 2 : 1)])) << "the others stay locked";
        ss::ObjectRef wear = card(s, n, 2);
        EXPECT_EQ(text_of(wear.child(0)), "WEAR");
        auto* ui = g.engine().service<ss::ui::UiSystem>();
        EXPECT_EQ(ui->hit(ui->screen_centre(wear)), wear) << "a press there wears it";
        g.tap(ui->screen_centre(wear));
        EXPECT_EQ(g.get("activSkin"), n);
        EXPECT_TRUE(shown(s.showskin[size_t(n)])) << "WEARING";
    }
}
