// Level pieces: what the markers do on their first frame, and that layouts
// reach every marker and player field by its name.
#include "engine/layout/layout.h"
#include "engine/physics/physics.h"
#include "engine/render/render_data.h"
#include "game/play/register.h"
#include "game/screens/register.h"
#include "game/play/pieces.h"
#include "game/play/player_control.h"
#include "game/play/swipe_control.h"
#include "game/screens/ingame_screens.h"

#include <gtest/gtest.h>

namespace game {
// Hands the test below the mesh reference a turn piece holds in mr. Turn pieces leave their mesh
// visible, so this reference is the only sign the test has that the piece found the mesh on its
// own object.
struct PiecesProbe {
    static ss::Ref<ss::MeshRenderer> mr(const Change_direction& c) { return c.mr; }
};
}  // namespace game

namespace {

// Gives each test a fresh engine, so the error count starts anew and no objects carry over.
// Registration happens in the constructor, before a test can add a component or build a layout
// that names a class.
struct Registered {
    ss::Engine engine;
    Registered() {
        ss::register_render_components(engine.registry());
        ss::register_physics_components(engine.registry());
        game::register_play(engine.registry());
        game::register_screens(engine.registry());
        // The layer numbers fix the mask bits a layout's layer names turn into: "ground" at 8
        // becomes 1 << 8 = 256 and "finish" at 9 becomes 512.
        engine.set_layer_name(8, "ground");
        engine.set_layer_name(9, "finish");
    }
};

template <class Marker>
ss::Ref<ss::MeshRenderer> piece_with_mesh(ss::Engine& e) {
    // The mesh is added before the marker and its reference returned, so the caller can watch
    // enabled change when the marker runs its first frame.
    ss::ObjectRef o = e.create_object("piece");
    auto mesh = o.add<ss::MeshRenderer>();
    o.add<Marker>();
    return mesh;
}

TEST(Pieces, AutoMoveHoleAndGapHideTheirMeshTurnStaysVisible) {
    Registered r;
    auto auto_mesh = piece_with_mesh<game::type_collider>(r.engine);
    auto hole_mesh = piece_with_mesh<game::Hole>(r.engine);
    auto gap_mesh = piece_with_mesh<game::Fill_bridge>(r.engine);
    auto turn_mesh = piece_with_mesh<game::Change_direction>(r.engine);
    // Checked before any frame runs, so a mesh found disabled later was switched off by the frame
    // and not at creation.
    EXPECT_TRUE(auto_mesh->enabled && hole_mesh->enabled && gap_mesh->enabled);
    r.engine.frame(0.02f);
    EXPECT_FALSE(auto_mesh->enabled);
    EXPECT_FALSE(hole_mesh->enabled);
    EXPECT_FALSE(gap_mesh->enabled);
    EXPECT_TRUE(turn_mesh->enabled);
    auto turn = turn_mesh->object().get<game::Change_direction>();
    EXPECT_TRUE(game::PiecesProbe::mr(*turn) == turn_mesh);
    EXPECT_EQ(r.engine.errors_caught(), 0u);
}

TEST(Pieces, AMarkerWithoutAMeshEndsOnlyItsOwnFirstFrame) {
    Registered r;
    // With no mesh beside it, this Hole fails in its first frame. The engine catches the error,
    // counts it and names the class in the message, and the gap piece created after it still hides
    // its own mesh.
    r.engine.create_object("bare").add<game::Hole>();
    auto other = piece_with_mesh<game::Fill_bridge>(r.engine);
    r.engine.frame(0.02f);
    EXPECT_EQ(r.engine.errors_caught(), 1u);
    EXPECT_NE(r.engine.last_error().find("Hole"), std::string::npos) << r.engine.last_error();
    EXPECT_FALSE(other->enabled);
}

TEST(Pieces, LayoutsSetMarkersAndThePlayerByFieldName) {
    Registered r;
    const char* layout = R"({"objects": [
      {"name": "auto", "tag": "auto", "layer": "ground",
       "components": [{"class": "type_collider", "type": 3}]},
      {"name": "turn", "tag": "change_dir", "components": [{"class": "Change_direction", "type": 6}]},
      {"name": "transfer", "position": [1, 2, 3]},
      {"name": "hole", "tag": "hole", "components": [{"class": "Hole", "pos_transfert": "transfer"}]},
      {"name": "gap", "tag": "fill", "components": [{"class": "Fill_bridge", "is_fill": true}]},
      {"name": "score", "tag": "score", "components": [{"class": "roadwin", "xCoin": 1.5, "s1": "score/a"}],
       "children": [{"name": "a"}]},
      {"name": "end", "components": [{"class": "ReturnDistance", "distance": 2}, {"class": "boxclose"},
                                     {"class": "WinManager", "boxclock": "end"}]},
      {"name": "Player", "tag": "Player", "components": [
        {"class": "SwipeControl", "deadzone": 80},
        {"class": "PlayerControl", "swipe_script": "Player", "speed": 40, "speed_win": 12, "min_distance": 0.1,
         "layer_ground": ["ground"], "layer_win": ["finish"], "part": ["gap", "hole"], "childs": 4,
         "is_move_return": true, "count_ice_in_Container": 7, "particsystem": null}]}
    ]})";
    // No frame runs after the build, so the checks see the values as the layout set them, before
    // any first-frame work could change them.
    ss::layout::build_string(r.engine, layout);
    auto& e = r.engine;
    // The two type fields use different enumerations: 3 is left for type_collider, while 6 is
    // right for Change_direction.
    EXPECT_EQ(e.find("auto").get<game::type_collider>()->type, game::type_of_collider::left);
    EXPECT_EQ(e.find("turn").get<game::Change_direction>()->type, game::direction_type::right);
    EXPECT_EQ(e.find("hole").get<game::Hole>()->pos_transfert, e.find("transfer"));
    EXPECT_TRUE(e.find("gap").get<game::Fill_bridge>()->is_fill);
    EXPECT_FLOAT_EQ(e.find("score").get<game::roadwin>()->xCoin, 1.5f);
    // A slash in a reference steps down to a child, so "score/a" is the object "a" nested under
    // "score".
    EXPECT_EQ(e.find("score").get<game::roadwin>()->s1, e.find("score/a"));
    EXPECT_FLOAT_EQ(e.find("end").get<game::ReturnDistance>()->distance, 2.0f);
    auto pc = e.find("Player").get<game::PlayerControl>();
    // The layout gives only the object name "Player", and the field's type picks the component on
    // it: the SwipeControl whose deadzone is 80.
    EXPECT_TRUE(pc->swipe_script == e.find("Player").get<game::SwipeControl>());
    EXPECT_FLOAT_EQ(pc->swipe_script->deadzone, 80.0f);
    EXPECT_FLOAT_EQ(pc->speed, 40.0f);
    EXPECT_FLOAT_EQ(pc->speed_win, 12.0f);
    EXPECT_EQ(pc->layer_ground.bits, 1u << 8);
    EXPECT_EQ(pc->layer_win.bits, 1u << 9);
    EXPECT_EQ(pc->part.size(), 2u);
    // Stays 4 as written although part lists two objects; building the layout does not count
    // anything.
    EXPECT_EQ(pc->childs, 4);
    EXPECT_TRUE(pc->is_move_return);
    EXPECT_EQ(pc->count_ice_in_Container, 7);
}

TEST(Pieces, EnumerationsKeepTheirLayoutValues) {
    // Layouts store these as integers; the values are part of the file format.
    EXPECT_EQ(int(game::type_of_collider::forward), 0);
    EXPECT_EQ(int(game::type_of_collider::left), 3);
    // Diagonal turns take 0 to 3 and straight ones 4 to 7, so 3 means back_right here but left in
    // type_of_collider. A new enumerator placed before the end would shift the later numbers and
    // change what existing layouts mean.
    EXPECT_EQ(int(game::direction_type::forward_left), 0);
    EXPECT_EQ(int(game::direction_type::back_right), 3);
    EXPECT_EQ(int(game::direction_type::forward), 4);
    EXPECT_EQ(int(game::direction_type::left), 7);
}

TEST(PlayerControl, StartsAtZeroWithEmptyReferences) {
    // Built on its own, without an engine, object or layout, so what the checks read are the field
    // defaults alone.
    game::PlayerControl pc;
    EXPECT_EQ(pc.direction, ss::vec3(0.0f));
    EXPECT_EQ(pc.next_Position, ss::vec3(0.0f));
    EXPECT_FALSE(pc.is_Moving || pc.is_Moving_auto || pc.hole_active || pc.is_moving_to_hole || pc.is_win ||
                 pc.is_lose || pc.game_stop || pc.is_move_return);
    EXPECT_EQ(pc.speed, 0.0f);
    EXPECT_EQ(pc.childs, 0);
    // An empty mask selects no layer, so the ground layers have to be set from outside, as the
    // layout above does.
    EXPECT_EQ(pc.layer_ground.bits, 0u);
    EXPECT_TRUE(pc.swipe_script.empty() && pc.anim.empty() && pc.character_model.empty());
    EXPECT_EQ(game::PlayerControlAccess::next_dir(pc), ss::vec3(0.0f));
    EXPECT_EQ(game::PlayerControlAccess::velocity_field(pc), ss::vec3(0.0f));
    EXPECT_EQ(game::PlayerControlAccess::dem(pc), 0);
}

}  // namespace
