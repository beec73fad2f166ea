/*
 * Holds the logic both shops run, with the differences passed in: Goods says which progress
 * accessors to use, ShopPanel which objects to redraw. The panels call refresh_overlays on fixed
 * steps and buy on a press. Both read the same shown flags, so a purchase clears its lock at the
 * next refresh.
 */
#include "game/shop/shop_common.h"

#include "engine/store/store.h"
#include "engine/ui/ui.h"
#include "game/feedback/sound_manager.h"
#include "game/progress/game_manager.h"

namespace game::shop {

GameManager& manager() { return *GameManager::instance; }

void play_sound(const std::string& name) { SoundManager::instance->Play(name); }

void show(ss::ObjectRef o, bool on) { o.set_active(on); }

ss::ObjectRef card_child(const std::vector<ss::ObjectRef>& cards, int n, int index) {
    return ss::at(cards, n).child(index);
}

void write_number(ss::ObjectRef label, int value) {
    ss::Ref<ss::ui::Label> l = label.get<ss::ui::Label>();
    if (l.empty()) throw ss::MissingReference("object '" + label.name() + "' has no text label");
    l->set_text(std::to_string(value));
}

void write_number(const ss::Ref<ss::ui::Label>& label, int value) { label->set_text(std::to_string(value)); }

void refresh_overlays(const std::vector<ss::ObjectRef>& cantbuys, const std::vector<ss::ObjectRef>& locks,
                      const std::vector<int32_t>& price, const std::function<int(int)>& shown_flag, int coins) {
    // Entry 0 is the default and has no lock to refresh.
    for (int n = 1; n < static_cast<int>(cantbuys.size()); ++n) {
        const int shown = shown_flag(n);
        if (shown == 1) {
            show(ss::at(cantbuys, n), false);
            show(ss::at(locks, n), false);
        }
        if (shown == 0) {
            show(ss::at(cantbuys, n), true);
            show(ss::at(locks, n), true);
        }
        // Comes after the flag checks so that it can override them: at price 100 with 120 coins
        // and flag 0, the lock shows but the overlay hides.
        if (coins >= ss::at(price, n)) show(ss::at(cantbuys, n), false);
    }
}

void buy(ss::Engine& e, const Goods& goods, const ShopPanel& panel, int n,
         const std::function<void(int entry, bool owned)>& draw_card) {
    GameManager& gm = manager();
    const int cost = ss::at(panel.price, n);
    // A balance equal to the price is enough.
    if (gm.getcoin() >= cost && (gm.*goods.owned)(n) != 1) {
        ss::Store::Transaction purchase = progress_store(e).transaction();
        (gm.*goods.set_bought)((gm.*goods.bought)() + 1);
        play_sound("openskin");
        (gm.*goods.set_owned)(n, 1);
        // The new owned flag is already set, so the bought entry is drawn as owned in this same
        // pass.
        for (int k = goods.first; k <= goods.last; ++k) {
            const bool owned = (gm.*goods.owned)(k) == 1;
            if (owned) (gm.*goods.set_shown)(k);
            draw_card(k, owned);
        }
        show(ss::at(panel.activebackground, (gm.*goods.selected)()), true);
        // The balance is read again here: 100 coins at cost 30 store 70.
        gm.setcoin(gm.getcoin() - cost);
        purchase.commit();
        write_number(panel.coincorner, gm.getcoin());
    }
    show(ss::at(panel.cantbuys, (gm.*goods.shown)(n)), false);
}

}  // namespace game::shop
