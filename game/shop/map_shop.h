// managesmap: the map shop panel of the level scene.
//
// Works like the skin shop (skin_shop.h) over map themes: cards in
// `players` by map index 0 to 5, maps 1 to 5 for sale, map 0 the default
// theme whose card always shows as owned. Card children by position: child 2
// shows while the map is owned (our layouts put the select control there, so
// it is out of reach while the map is not owned), child 3 is the price panel
// (child 0 its price label) shown while not owned, children 1 and 5 show for
// a map that is not owned when a purchase rebuilds the cards.
//
// Selecting map i stores i as the selected map ("activmap") and as both
// material indices ("activmaterial", "activmaterialdiban"), so the three
// always agree (one transaction, written before the highlight moves, so a
// card without a highlight cannot leave them apart); the next level start
// shows the theme (cosmetics.h).
//
// Buying: one store transaction writes the map purchase counter
// ("countmap"), the owned flag ("mapN"), the shown flags ("showskin1N") and
// the balance ("coin"); a map that is already owned is not charged again.
// Leaving plays "click" (the skin shop plays "button").
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <cstdint>
#include <vector>

namespace game {

class managesmap : public ss::Component {
public:
    std::vector<ss::ObjectRef> players;           // map cards by map index
    std::vector<ss::ObjectRef> activebackground;  // highlight on the selected map's card
    std::vector<ss::ObjectRef> locks;             // lock markers by map index
    ss::Ref<ss::ui::Label> coincorner;            // the coin balance
    ss::Ref<ss::ui::Label> coinsBuy;              // nothing uses it
    std::vector<int32_t> price;                   // coins, by map index
    std::vector<ss::ObjectRef> cantbuys;          // cannot-buy overlays; child 0 a price label

    void on_first_frame() override;
    void on_fixed_step() override;  // the refresh of locks and overlays

    void btn_buy(int player);  // buy control of card `player`
    void selectSkin(int i);    // select control of card `i`: map, material and ground material = i
    void getback();            // back control: "click", then the running scene again
    void btn_reward_coins();   // free bonus: 40 coins

private:
    ss::ObjectRef parent1;  // the player's board (pareent1); nothing reads it
};

}  // namespace game
