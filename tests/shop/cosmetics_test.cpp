// The selected skin and map theme at the next level start, in the real
// level scene: the character's model, the board's materials, the map model.
#include "engine/anim/anim_controller.h"
#include "engine/render/render_data.h"
#include "game/play/player_control.h"
#include "game/progress/game_manager.h"
#include "engine/store/store.h"
#include "game/shop/cosmetics.h"
#include "tests/shop/shop_game.h"

#include <gtest/gtest.h>

namespace {

using shop_test::ShopGame;

// For objects that carry a MeshRenderer; the lookup is used without a check.
std::string material_of(ss::ObjectRef o) { return o.get<ss::MeshRenderer>()->material().name; }

// The player of the placed level, after its first frame.
game::PlayerControl& player(ShopGame& g) { return *g.engine().find_component<game::PlayerControl>(); }

// Every direct child of `groups` has material `m`.
void expect_children(const std::vector<ss::ObjectRef>& groups, const std::string& m) {
    // Counts the children compared, because empty groups would otherwise let the loops pass
    // without checking anything.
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
    // A single child proves that no second model was placed beside the layout's own.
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
    // The old controller belonged to the model that was removed, so the player must now hold the
    // one on the new model.
    EXPECT_EQ(p.anim, p.character_model.get<ss::AnimController>());
    // The template's own placement under the parent.
    EXPECT_EQ(p.character_model.local_position(), ss::vec3(0.0f));
}

TEST(Cosmetics, SelectedThemeColoursTheBoardAndSwapsTheMapModel) {
    // The map index is stored under three keys, one for the model and two for the materials. They
    // are set together here, so this test does not show which material key feeds which group.
    struct Case { int map; std::string ground, cubes, model; };
    for (const Case& c : {Case{0, "default/floor", "default/cube", "Model"},  // the layout's own map model stays
                          Case{2, "theme2/floor", "theme2/cube", "Map2 Forest"}}) {
        SCOPED_TRACE(c.map);
        ShopGame g({{"activmap", c.map}, {"activmaterial", c.map}, {"activmaterialdiban", c.map}});
        g.frames(2);
        game::PlayerControl& p = player(g);
        expect_children(p.changeGround, c.ground);
        expect_children(p.changeIce, c.cubes);
        // The ice pieces are checked themselves, while the two groups above are checked through
        // their children.
        for (ss::ObjectRef ice : p.ice) EXPECT_EQ(material_of(ice), c.cubes);
        ss::ObjectRef map = g.find("Map");
        // Must hold before the child is read below; it also shows that the old map model is gone.
        ASSERT_EQ(map.child_count(), 1);
        EXPECT_EQ(map.child(0).name(), c.model);
        EXPECT_EQ(material_of(map.child(0).find_child("Ground")), "map" + std::to_string(c.map) + "/surround");
        EXPECT_EQ(g.engine().module_state<ss::SceneLook>().theme, c.map ? "theme2" : "default");  // the sky
    }
}

}  // namespace

// ---- the steps on small boards of their own ----------------------------------

namespace {

// An engine with a store and a GameManager whose lists the test fills.
struct Bench {
    // The order of these members matters. The store needs the folder's path when it is built, and
    // as members are destroyed in reverse, the engine goes before the store it points to, and the
    // store before its folder.
    test_support::TempDir dir{"slidestack-cosmetics"};
    ss::Store store{ss::StoreDef{dir.path()}};
    ss::Engine e;
    game::GameManager* gm = nullptr;
    Bench() {
        // The store is registered before the manager exists, so it can be found from the manager's
        // first frame on.
        e.set_service<ss::Store>(&store);
        gm = e.create_object("GameManager").add<game::GameManager>().get();
        // Lets the manager have its first frame before a test fills its lists.
        e.frame(0.02f);
    }
    // An empty parent makes the piece a root object.
    ss::ObjectRef piece(const char* name, ss::ObjectRef parent, const char* material) {
        ss::ObjectRef o = e.create_object(name, parent);
        o.add<ss::MeshRenderer>()->materials = {ss::MaterialRef{material}};
        return o;
    }
    // The template carries an AnimController because the skin step hands the new model's
    // controller back to its caller.
    ss::TemplateRef model(const std::string& name) {
        ss::ObjectRef t = e.create_template(name);
        t.add<ss::AnimController>();
        return e.as_template(t);
    }
};

TEST(CosmeticSteps, OnlyDirectChildrenChangeAndAnEmptyGroupChangesNothing) {
    Bench b;
    // Two entries per list and a stored index of 1 tell the selected entry from the first one: the
    // expected names are g1 and i1, not g0 or i0.
    b.gm->diban = {{"g0"}, {"g1"}};
    b.gm->dinimal = {{"i0"}, {"i1"}};
    b.store.set_int("activmaterial", 1);
    b.store.set_int("activmaterialdiban", 1);
    ss::ObjectRef ground = b.e.create_object("Ground"), empty = b.e.create_object("Empty"), parts = b.e.create_object("Parts");
    ss::ObjectRef floor = b.piece("floor", ground, "old");
    // Hangs below the floor piece, not directly below the group, to show that the change does not
    // go down the tree.
    ss::ObjectRef deep = b.piece("deep", floor, "old");
    ss::ObjectRef cube = b.piece("cube", parts, "old");
    ss::ObjectRef ice = b.piece("ice", {}, "old");
    // The first list takes its material from dinimal and the second from diban. Both hold parents
    // whose children change, while the third holds the ice pieces themselves. The empty group
    // comes first, so the step has to get past it to reach the cube.
    game::shop::give_board_materials({empty, parts}, {ground}, {ice});
    EXPECT_EQ(material_of(floor), "g1");
    EXPECT_EQ(material_of(deep), "old");  // a grandchild keeps its material
    EXPECT_EQ(material_of(cube), "i1");
    EXPECT_EQ(material_of(ice), "theme1/ice") << "ice stays ice in the selected theme";
    EXPECT_EQ(empty.child_count(), 0);
}

TEST(CosmeticSteps, AMissingSkinTemplateKeepsTheModelTheLayoutPlaced) {
    Bench b;
    // Two templates give the valid indices 0 and 1, so the 4 stored below has none.
    b.gm->PlayersList = {b.model("Skin0"), b.model("Skin1")};
    ss::ObjectRef placement = b.e.create_object("Placement");
    ss::ObjectRef model = b.e.create_object("Model", placement);
    ss::Ref<ss::AnimController> anim = model.add<ss::AnimController>();
    b.store.set_int("activSkin", 4);  // no template for it
    // A second handle, because the call replaces the one it is given; the first stays behind to
    // ask whether the old model is alive.
    ss::ObjectRef shown = model;
    // The throw must come before anything is replaced, or the player would be left without a
    // model.
    EXPECT_THROW(game::shop::show_selected_skin(shown, placement, anim), ss::MissingReference);
    // Runs a frame before looking, so that a removal already asked for before the throw would
    // show.
    b.e.frame(0.02f);
    EXPECT_TRUE(model.alive());
    EXPECT_EQ(shown, model);
    EXPECT_EQ(anim, model.get<ss::AnimController>());

    // The same variables go in again, which shows that the failed call left them usable.
    b.store.set_int("activSkin", 1);
    game::shop::show_selected_skin(shown, placement, anim);
    b.e.frame(0.02f);
    EXPECT_FALSE(model.alive());
    EXPECT_EQ(shown.name(), "Skin1");
    EXPECT_EQ(shown.parent(), placement);
    EXPECT_EQ(anim, shown.get<ss::AnimController>());
}

TEST(CosmeticSteps, MenuSkinAndMapModelFollowTheirIndices) {
    Bench b;
    // The two lists are indexed differently. With index 2 the menu shows ListSkin[1], Menu2, and
    // the map shows MapList[2], MapC.
    b.gm->ListSkin = {b.model("Menu1"), b.model("Menu2")};
    b.gm->MapList = {b.model("MapA"), b.model("MapB"), b.model("MapC")};
    auto place = [&](const char* name) {
        ss::ObjectRef p = b.e.create_object(name);
        return std::pair{p, b.e.create_object("Layout model", p)};
    };
    // Index 0 keeps the layout's models; a menu skin N shows ListSkin[N - 1].
    for (int index : {0, 2}) {
        SCOPED_TRACE(index);
        b.store.set_int("activSkinmenu", index);
        b.store.set_int("activmap", index);
        // Each round makes new parents. Those of the round before still exist under the same
        // names, so the checks use these handles and never look up by name.
        auto [menu, menu_model] = place("Menu");
        auto [map, map_model] = place("Map");
        ss::ObjectRef o = b.e.create_object("Cosmetics");
        // The fields are filled between adding the component and the first frame, so they are set
        // by the time it starts. The indices are already in the store for the same reason.
        auto skin = o.add<game::animskin>();
        skin->character_model = menu_model;
        skin->chracter_placement = menu;
        auto mc = o.add<game::mapcontrol>();
        mc->map_model = map_model;
        mc->map_placement = map;
        b.e.frames(2, 0.02f);
        // Reads the last child, where a new model is added; the counts below then prove that the
        // old one has gone.
        EXPECT_EQ(menu.child(menu.child_count() - 1).name(), index ? "Menu2" : "Layout model");
        EXPECT_EQ(map.child(map.child_count() - 1).name(), index ? "MapC" : "Layout model");
        EXPECT_EQ(menu.child_count(), 1);
        EXPECT_EQ(map.child_count(), 1);
    }
}

// A board larger than the theme's scenery was placed around: what would
// stand on it or against its walls is hidden; the ground and what stands
// clear of the board stay.
TEST(CosmeticSteps, SceneryOnTheBoardIsHidden) {
    Bench b;
    ss::ObjectRef map = b.e.create_object("Map");
    ss::ObjectRef model = b.e.create_object("Model", map);
    // These pieces have no mesh, so their position and scale are all that gives their size. The
    // sizes below take the scale as the full width.
    auto piece = [&](const char* name, ss::vec3 at, ss::vec3 scale, ss::ObjectRef parent) {
        ss::ObjectRef o = b.e.create_object(name, parent);
        o.set_position(at);
        o.set_local_scale(scale);
        return o;
    };
    // Two walls 6 wide at x 0 and 60 make a board from x -3 to 63 and z -3 to 3, with a wide gap
    // between them.
    for (float x : {0.0f, 60.0f}) piece("Wall", {x, 0.5f, 0.0f}, {6, 1, 6}, {}).set_tag("wall");
    // Covers the whole board seen from above, but its top is at y -3 and the walls start at y 0.
    // Height is what sets it apart from the scenery.
    ss::ObjectRef ground = piece("Ground", {24, -3.5f, 40}, {900, 1, 900}, model);
    // Spans x 28.6 to 31.4, far from both walls, so comparing it with each wall alone would miss
    // it; it has to be judged against the whole board.
    ss::ObjectRef inside = piece("Bush in the board", {30, 0.9f, 0.0f}, {2.8f, 2.2f, 2.8f}, model);
    // Its near side is at x 63.7, 0.7 beyond the wall's face at 63, so a piece this close is
    // hidden even without overlapping.
    ss::ObjectRef touching = piece("Rock by a wall", {64.5f, 0.2f, 0.0f}, {1.6f, 0.9f, 1.2f}, model);
    // Same size and x as the hidden bush, but its near side is at z -10.6, 7.6 clear of the
    // board's edge.
    ss::ObjectRef clear = piece("Bush beside", {30, 0.9f, -12.0f}, {2.8f, 2.2f, 2.8f}, model);
    ss::ObjectRef o = b.e.create_object("Cosmetics");
    auto mc = o.add<game::mapcontrol>();
    // No map index is stored in this test, so the layout's model stays and its own children are
    // the ones examined.
    mc->map_model = model;
    mc->map_placement = map;
    b.e.frames(2, 0.02f);
    // The own flag is read, so the result is about each piece and not about the model that holds
    // them.
    EXPECT_TRUE(ground.active_self());
    EXPECT_FALSE(inside.active_self());
    EXPECT_FALSE(touching.active_self());
    EXPECT_TRUE(clear.active_self());
}

}  // namespace
