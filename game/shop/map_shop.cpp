/*
 * Drives the map shop from saved progress: the first frame draws the cards and stops the game,
 * fixed steps keep locks and overlays current, and the controls buy, select, leave or add coins.
 * Purchases run in shop::buy, which reaches the map flags through kMaps and calls back here to
 * redraw cards. The card lists and prices run parallel by map index, so they must keep the same
 * order.
 */
#include "game/shop/map_shop.h"

#include "engine/store/store.h"
#include "game/play/player_control.h"
#include "game/progress/game_manager.h"
#include "game/shop/shop_common.h"

namespace game {

using shop::card_child;
using shop::show;

namespace {
constexpr int kFirstSold = 1;
constexpr int kLastSold = 5;
// Filled by position in the order of Goods' fields. The owned and shown getters have the same
// type, as do the counter and selection getters, so swapping them would still compile.
const shop::Goods kMaps{kFirstSold, kLastSold, &GameManager::getmap, &GameManager::setmap,
                        &GameManager::getshowskin1, &GameManager::setshowskin1, &GameManager::getcountActivemap,
                        &GameManager::setcountActivemap, &GameManager::getactivmap};
}  // namespace

void managesmap::on_first_frame() {
    GameManager& gm = shop::manager();
    parent1 = PlayerControl::instance->pareent1;
    shop::write_number(coincorner, gm.getcoin());
    show(card_child(players, 0, 2), true);
    show(card_child(players, 0, 3), false);
    // Map 0 is not sold but its price and overlay are read here, so both lists need an entry for
    // it.
    shop::write_number(ss::at(cantbuys, 0).child(0), ss::at(price, 0));
    for (int n = kFirstSold; n <= kLastSold; ++n) {
        const bool owned = gm.getmap(n) == 1;
        show(card_child(players, n, 2), owned);
        ss::ObjectRef panel = card_child(players, n, 3);
        show(panel, !owned);
        shop::write_number(panel.child(0), ss::at(price, n));
        shop::write_number(ss::at(cantbuys, n).child(0), ss::at(price, n));
    }
    // Only switches one highlight on; the others stay as the layout set them.
    show(ss::at(activebackground, gm.getactivmap()), true);
    PlayerControl::instance->game_stop = true;
}

void managesmap::on_fixed_step() {
    GameManager& gm = shop::manager();
    shop::refresh_overlays(cantbuys, locks, price, [&gm](int n) { return gm.getshowskin1(n); }, gm.getcoin());
}

void managesmap::btn_buy(int player) {
    // The callback runs for each sold map, not just the one bought, and while the purchase
    // transaction is still open.
    shop::buy(engine(), kMaps, {price, activebackground, cantbuys, coincorner}, player, [this](int n, bool owned) {
        if (owned) {
            show(card_child(players, n, 1), false);
            show(card_child(players, n, 2), true);
            show(card_child(players, n, 3), false);
        } else {
            show(card_child(players, n, 2), false);
            show(card_child(players, n, 3), true);
            show(card_child(players, n, 5), true);
            show(card_child(players, n, 1), true);
        }
    });
}

void managesmap::selectSkin(int i) {
    GameManager& gm = shop::manager();
    shop::play_sound("button");
    // Must come before the new index is stored, since getactivmap still names the old card here.
    show(ss::at(activebackground, gm.getactivmap()), false);
    {
        // The map and its two material indices are one choice: they are
        // written together, before anything that could end the call.
        ss::Store::Transaction choice = progress_store(engine()).transaction();
        gm.setactivmap(i);
        gm.setMaterial(i);
        gm.setMaterialdiban(i);
        choice.commit();
    }
    show(ss::at(activebackground, i), true);
}

void managesmap::getback() {
    shop::play_sound("click");
    engine().load_scene(engine().active_scene().index);
}

void managesmap::btn_reward_coins() {
    GameManager& gm = shop::manager();
    gm.setcoin(gm.getcoin() + shop::kRewardCoins);
    // Only the label is written here; overlays of maps that became affordable hide at the next
    // fixed step.
    shop::write_number(coincorner, gm.getcoin());
}

}  // namespace game
