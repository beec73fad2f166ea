#include "game/shop/skin_shop.h"

#include "engine/store/store.h"
#include "game/play/player_control.h"
#include "game/progress/game_manager.h"
#include "game/shop/shop_common.h"

namespace game {

using shop::card_child;
using shop::show;

namespace {
constexpr int kFirstSold = 1;
constexpr int kLastSold = 9;
}  // namespace

void manageskin::on_first_frame() {
    GameManager& gm = shop::manager();
    shop::write_number(coincorner, gm.getcoin());
    for (int n = kFirstSold; n <= kLastSold; ++n) {
        // A skin owned without the shop's "shown as owned" flag was won
        // through the unlock offer: its card shows as owned too (no lock, no
        // price, its select control in reach), as after a purchase.
        if (gm.getskin(n) == 1 && gm.getshowskin(n) != 1) gm.setshowskin(n);
        ss::ObjectRef panel = card_child(players, n, 3);
        show(panel, gm.getskin(n) != 1);
        shop::write_number(panel.child(0), ss::at(price, n));
        shop::write_number(ss::at(cantbuys, n).child(0), ss::at(price, n));
    }
    const int selected = gm.getactivSkin();
    show(ss::at(activebackground, selected), true);
    show(ss::at(showskin, selected), true);
    PlayerControl::instance->game_stop = true;
}

void manageskin::on_fixed_step() {
    GameManager& gm = shop::manager();
    shop::refresh_overlays(cantbuys, locks, price, [&gm](int n) { return gm.getshowskin(n); }, gm.getcoin());
}

void manageskin::btn_buy(int player) {
    GameManager& gm = shop::manager();
    const int cost = ss::at(price, player);
    if (gm.getcoin() >= cost && gm.getskin(player) != 1) {
        // One commit for the whole purchase; an exception on the way (a card
        // or a list entry missing) rolls all of it back.
        ss::Store::Transaction purchase = shop::store_of(engine()).transaction();
        gm.setcountActive(gm.getcountActive() + 1);
        shop::play_sound("openskin");
        gm.setskin(player, 1);
        for (int n = kFirstSold; n <= kLastSold; ++n) {
            if (gm.getskin(n) == 1) {
                gm.setshowskin(n);
                show(card_child(players, n, 1), false);
                show(card_child(players, n, 3), false);
            } else {
                show(card_child(players, n, 3), true);
                show(card_child(players, n, 5), true);
                show(card_child(players, n, 1), true);
            }
        }
        show(ss::at(activebackground, gm.getactivSkin()), true);
        gm.setcoin(gm.getcoin() - cost);
        purchase.commit();
        shop::write_number(coincorner, gm.getcoin());
    }
    show(ss::at(cantbuys, gm.getshowskin(player)), false);
}

void manageskin::selectSkin(int i) {
    GameManager& gm = shop::manager();
    shop::play_sound("button");
    const int old = gm.getactivSkin();
    show(ss::at(activebackground, old), false);
    show(ss::at(showskin, old), false);
    gm.setactivSkin(i);
    show(ss::at(activebackground, i), true);
    show(ss::at(showskin, i), true);
}

void manageskin::getback() {
    shop::play_sound("button");
    engine().load_scene(engine().active_scene().index);
}

void manageskin::btn_reward_coins() {
    GameManager& gm = shop::manager();
    gm.setcoin(gm.getcoin() + shop::kRewardCoins);
    shop::write_number(coincorner, gm.getcoin());
}

}  // namespace game
