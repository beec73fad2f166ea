// The selected skin and map theme at the next level start, in the real
// level scene: the character's model, the board's materials, the map model.
#include "engine/anim/anim_controller.h"
#include "engine/render/render_data.h"
#include "game/play/player_control.h"
#include "game/progress/game_manager.h"
#include "game/shop/cosmetics.h"
#include "tests/shop/shop_game.h"

#include <gtest/gtest.h>

namespace {

using shop_test::ShopGame;

std::string material_of(ss::ObjectRef o) { return o.get<ss::MeshRenderer>()->material().name; }

// The player of the placed level, after its first frame.
game::PlayerControl& player(ShopGame& g) { return *g.engine().find_component<game::PlayerControl>(); }

// Every direct child of `groups` has material `m`.
void expect_children(const std::vector<ss::ObjectRef>& groups, const std::string& m) {
    int seen = 0;
    for (ss::ObjectRef grp : groups)
        for (int k = 0; k < grp.child_count(); ++k, ++seen) EXPECT_EQ(material_of(grp.child(k)), m) << grp.child(k).name();
    EXPECT_GT(seen, 0);
}

TEST(Cosmetics, SkinZeroKeepsTheLayoutsModelAndController) {
    ShopGame g;
    g.frames(2);
    game::PlayerControl& p = player(g);
    EXPECT_EQ(p.character_model.name(), "Model");
    EXPECT_EQ(p.chracter_placement.child_count(), 1);
    EXPECT_EQ(p.chracter_placement.child(0), p.character_model);
}

TEST(Cosmetics, SelectedSkinReplacesTheModelAndItsController) {
    ShopGame g({{"activSkin", 3}});
    g.frames(2);
    game::PlayerControl& p = player(g);
    ASSERT_TRUE(p.character_model.alive());
    EXPECT_EQ(p.character_model.name(), "Skin3 Gentleman");
    EXPECT_EQ(p.character_model.parent(), p.chracter_placement);
    EXPECT_EQ(p.chracter_placement.child_count(), 1);  // the old model is gone
    EXPECT_EQ(p.anim, p.character_model.get<ss::AnimController>());
    // The template's own placement under the parent.
    EXPECT_EQ(p.character_model.local_position(), ss::vec3(0.0f));
}

TEST(Cosmetics, SelectedThemeColoursTheBoardAndSwapsTheMapModel) {
    struct Case { int map; std::string ground, cubes, model; };
    for (const Case& c : {Case{0, "map0/ground", "map0/cubes", "Model"},  // the layout's own map model stays
                          Case{2, "map2/ground", "map2/cubes", "Map2 Forest"}}) {
        SCOPED_TRACE(c.map);
        ShopGame g({{"activmap", c.map}, {"activmaterial", c.map}, {"activmaterialdiban", c.map}});
        g.frames(2);
        game::PlayerControl& p = player(g);
        expect_children(p.changeGround, c.ground);
        expect_children(p.changeIce, c.cubes);
        for (ss::ObjectRef ice : p.ice) EXPECT_EQ(material_of(ice), c.cubes);
        ss::ObjectRef map = g.find("Map");
        ASSERT_EQ(map.child_count(), 1);
        EXPECT_EQ(map.child(0).name(), c.model);
        EXPECT_EQ(material_of(map.child(0).find_child("Ground")), "map" + std::to_string(c.map) + "/surround");
    }
}

}  // namespace
