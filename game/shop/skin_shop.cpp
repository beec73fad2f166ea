/*
 * Drives the skin shop from saved progress, with the same flow as the map shop: draw on the first
 * frame, refresh on fixed steps, and hand purchases to shop::buy with kSkins. A selected skin has
 * two markers, its card highlight and its `showskin` object, and they are switched together.
 */
#include "game/shop/skin_shop.h"

#include "game/play/player_control.h"
#include "game/progress/game_manager.h"
#include "game/shop/shop_common.h"

namespace game {

using shop::card_child;
using shop::show;

namespace {
constexpr int kFirstSold = 1;
constexpr int kLastSold = 9;
// The order must match Goods' fields; several accessors share a type, so the compiler would not
// notice a swap.
const shop::Goods kSkins{kFirstSold, kLastSold, &GameManager::getskin, &GameManager::setskin,
                         &GameManager::getshowskin, &GameManager::setshowskin, &GameManager::getcountActive,
                         &GameManager::setcountActive, &GameManager::getactivSkin};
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
        // The price panel follows the owned flag while locks follow the shown flag, which is why
        // the two are brought into line first.
        show(panel, gm.getskin(n) != 1);
        shop::write_number(panel.child(0), ss::at(price, n));
        shop::write_number(ss::at(cantbuys, n).child(0), ss::at(price, n));
    }
    const int selected = gm.getactivSkin();
    // Skin 0 has no pass in the loop above but can be the selected one, so both marker lists need
    // an entry for it.
    show(ss::at(activebackground, selected), true);
    show(ss::at(showskin, selected), true);
    PlayerControl::instance->game_stop = true;
}

void manageskin::on_fixed_step() {
    GameManager& gm = shop::manager();
    shop::refresh_overlays(cantbuys, locks, price, [&gm](int n) { return gm.getshowskin(n); }, gm.getcoin());
}

void manageskin::btn_buy(int player) {
    // Called for skins 1 to 9 on a successful purchase; a press that buys nothing redraws no card.
    shop::buy(engine(), kSkins, {price, activebackground, cantbuys, coincorner}, player, [this](int n, bool owned) {
        if (owned) {
            show(card_child(players, n, 1), false);
            show(card_child(players, n, 3), false);
        } else {
            show(card_child(players, n, 3), true);
            show(card_child(players, n, 5), true);
            show(card_child(players, n, 1), true);
        }
    });
}

void manageskin::selectSkin(int i) {
    GameManager& gm = shop::manager();
    shop::play_sound("button");
    // Kept in a local because both old markers must be hidden before the stored index changes.
    // Selecting the same skin again hides and then shows its markers.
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
    // The overlays catch up with the new balance at the next fixed step.
    shop::write_number(coincorner, gm.getcoin());
}

}  // namespace game
