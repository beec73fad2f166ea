// Registers the shop and cosmetic components.
#include "game/shop/register.h"

#include "engine/core/registry.h"
#include "game/shop/card_parts.h"
#include "game/shop/cosmetics.h"
#include "game/shop/skin_shop.h"
#include "game/shop/map_shop.h"
#include "game/shop/theme_cards.h"

namespace game {

// The strings are the names by which layouts reach fields and methods. A C++ member can be renamed
// freely while its string stays, but changing a string cuts off the layouts that use it.
void register_shop(ss::Registry& r) {
    r.add<manageskin>("manageskin")
        .field("players", &manageskin::players)
        .field("activebackground", &manageskin::activebackground)
        .field("showskin", &manageskin::showskin)
        .field("locks", &manageskin::locks)
        .field("coincorner", &manageskin::coincorner)
        .field("coinsBuy", &manageskin::coinsBuy)
        .field("price", &manageskin::price)
        .field("cantbuys", &manageskin::cantbuys)
        .field("activeskin", &manageskin::activeskin)
        .method("btn_buy", &manageskin::btn_buy)
        .method("selectSkin", &manageskin::selectSkin)
        .method("getback", &manageskin::getback)
        .method("btn_reward_coins", &manageskin::btn_reward_coins);
    // `parent1` is left out because the component fills it itself on its first frame.
    r.add<managesmap>("managesmap")
        .field("players", &managesmap::players)
        .field("activebackground", &managesmap::activebackground)
        .field("locks", &managesmap::locks)
        .field("coincorner", &managesmap::coincorner)
        .field("coinsBuy", &managesmap::coinsBuy)
        .field("price", &managesmap::price)
        .field("cantbuys", &managesmap::cantbuys)
        .method("btn_buy", &managesmap::btn_buy)
        .method("selectSkin", &managesmap::selectSkin)
        .method("getback", &managesmap::getback)
        .method("btn_reward_coins", &managesmap::btn_reward_coins);
    // Only the tuning values are registered. The angle and the remembered camera, screen and
    // transform are working state, which the component keeps for itself.
    r.add<shop_preview>("shop_preview")
        .field("distance", &shop_preview::distance)
        .field("fill", &shop_preview::fill)
        .field("model_height", &shop_preview::model_height)
        .field("model_centre", &shop_preview::model_centre)
        .field("turn_speed", &shop_preview::turn_speed)
        .field("stretch", &shop_preview::stretch);
    r.add<theme_cards>("theme_cards")
        .field("images", &theme_cards::images)
        .field("width", &theme_cards::width)
        .field("height", &theme_cards::height);
    // Both fields belong together: `skin` picks the ownership flag to watch and `cover` is the
    // object it shows or hides.
    r.add<owned_cover>("owned_cover").field("skin", &owned_cover::skin).field("cover", &owned_cover::cover);
    // The method also runs on the first frame. Calling it again by name is allowed: with a menu
    // skin other than 0 it destroys the current model and makes a new copy.
    r.add<animskin>("animskin")
        .field("character_model", &animskin::character_model)
        .field("chracter_placement", &animskin::chracter_placement)
        .method("activetedSkin", &animskin::activetedSkin);
    // A repeated call with map 0 swaps nothing and only clears the scenery again.
    r.add<mapcontrol>("mapcontrol")
        .field("map_model", &mapcontrol::map_model)
        .field("map_placement", &mapcontrol::map_placement)
        .method("activetedSkin", &mapcontrol::activetedSkin);
}

}  // namespace game
