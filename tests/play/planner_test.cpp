// The slide planner (PlayerControl::set_Direction) against a real collision
// world: scenes built in code with box colliders at exact distances.
#include "engine/physics/physics.h"
#include "engine/render/render_data.h"
#include "game/play/register.h"
#include "game/screens/register.h"
#include "game/play/pieces.h"
#include "game/play/player_control.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ss::vec3;
using game::PlayerControlAccess;

const vec3 kF(0, 0, 1), kB(0, 0, -1), kR(1, 0, 0), kL(-1, 0, 0);
const vec3 kSentinel(0, 1, 0);  // a next_dir no piece would ever write
constexpr int kGround = 8, kFinish = 9, kPieces = 10;

struct PlanRig {
    ss::Engine engine;
    std::unique_ptr<ss::PhysicsWorld> world;
    ss::ObjectRef player, model;
    game::PlayerControl* pc = nullptr;
    float y = 0.5f;  // the player's height; its unit box mesh puts the ray at y = 1

    PlanRig() {
        ss::register_render_components(engine.registry());
        ss::register_physics_components(engine.registry());
        game::register_play(engine.registry());
        game::register_screens(engine.registry());
        engine.set_layer_name(kGround, "ground");
        engine.set_layer_name(kFinish, "finish");
        engine.set_layer_name(kPieces, "pieces");
        world = std::make_unique<ss::PhysicsWorld>(engine);
        engine.add_system(world.get());

        player = engine.create_object("Player");
        player.set_position({0, y, 0});
        player.add<ss::MeshRenderer>();
        player.add<ss::RigidBody>();
        auto trig = player.add<ss::SphereCollider>();
        trig->radius = 1.5f;
        trig->is_trigger = true;
        pc = player.add<game::PlayerControl>().get();
        pc->layer_ground.bits = 1u << kGround;
        pc->layer_win.bits = 1u << kFinish;
        pc->speed_win = 12.0f;
        model = engine.create_object("Model", player);
        pc->character_model = model;
        PlayerControlAccess::wire_body(*pc);
        PlayerControlAccess::next_dir(*pc) = kSentinel;
    }
    ~PlanRig() { engine.remove_system(world.get()); }

    // A box with its own position at `pos` and its collider `size` around pos + center.
    ss::ObjectRef box(const std::string& tag, vec3 pos, vec3 size, int layer = kGround, vec3 center = vec3(0),
                      bool trigger = false) {
        ss::ObjectRef o = engine.create_object(tag.empty() ? "box" : tag);
        o.set_tag(tag);
        o.set_layer(layer);
        o.set_position(pos);
        auto b = o.add<ss::BoxCollider>();
        b->size = size;
        b->center = center;
        b->is_trigger = trigger;
        return o;
    }
    // A 2 x 3 x 2 wall whose near face lies at `face` units along `dir` from the origin.
    ss::ObjectRef wall(vec3 dir, float face, const std::string& tag = "wall") {
        return box(tag, dir * (face + 1.0f) + vec3(0, 1.5f, 0), vec3(2, 3, 2));
    }
    void plan(vec3 dir) { PlayerControlAccess::set_Direction(*pc, dir); }
    float facing() const { return ss::euler_from_quat(model.local_rotation()).y; }
    vec3 next_dir() { return PlayerControlAccess::next_dir(*pc); }
    int flags() const { return pc->is_Moving + 2 * pc->is_Moving_auto + 4 * pc->hole_active + 8 * pc->is_moving_to_hole; }
};

void expect_vec(vec3 got, vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

constexpr int kMoving = 1, kAuto = 2, kHole = 4 | 8;

struct WallCase {
    const char* name;
    vec3 dir;
    float face;     // distance of the wall's face
    bool starts;
    float facing;
};

TEST(SlidePlanner, AWallEndsTheSlideThreeUnitsShortUnlessThatIsOneUnitOrLess) {
    const WallCase cases[] = {
        {"right to a face at x = 10", kR, 10.0f, true, 90.0f},
        {"forward", kF, 10.0f, true, 0.0f},
        {"back", kB, 10.0f, true, 180.0f},
        {"left", kL, 10.0f, true, -90.0f},
        {"left to a face at x = -3.5: 0.5 units", kL, 3.5f, false, 0.0f},
        {"a face exactly 4 away: a slide of exactly 1", kR, 4.0f, false, 0.0f},
        {"a face 4.01 away: a slide of 1.01", kR, 4.01f, true, 90.0f},
        {"a face 1.5 away: the target would lie behind the player", kF, 1.5f, false, 0.0f},
        {"a face touching the player", kF, 0.5f, false, 0.0f},
    };
    for (const WallCase& c : cases) {
        PlanRig rig;
        rig.model.set_local_rotation(ss::quat_about_y(33.0f));  // shows whether the facing changed
        rig.wall(c.dir, c.face);
        rig.plan(c.dir);
        EXPECT_EQ(rig.pc->direction, c.dir) << c.name;
        if (c.starts) {
            expect_vec(rig.pc->next_Position, c.dir * (c.face - 3.0f) + vec3(0, rig.y, 0), c.name);
            EXPECT_EQ(rig.flags(), kMoving) << c.name;
            EXPECT_NEAR(std::remainder(rig.facing() - c.facing, 360.0f), 0.0f, 1e-3f) << c.name;
        } else {
            EXPECT_EQ(rig.pc->next_Position, vec3(0)) << c.name;
            EXPECT_EQ(rig.flags(), 0) << c.name;
            EXPECT_NEAR(rig.facing(), 33.0f, 1e-3f) << c.name << ": the facing must not change";
        }
        EXPECT_EQ(rig.next_dir(), kSentinel) << c.name;
    }
}

TEST(SlidePlanner, StopTurnAndHoleAreReachedOnTheirOwnPosition) {
    {
        PlanRig rig;  // a stop tile whose position is (0.2, 0, 6); its box spans y 0..3
        rig.box("stop", {0.2f, 0, 6}, {6, 3, 6}, kGround, {0, 1.5f, 0});
        rig.plan(kF);
        expect_vec(rig.pc->next_Position, {0.2f, rig.y, 6}, "stop");
        EXPECT_EQ(rig.flags(), kMoving);
        EXPECT_NEAR(rig.facing(), 0.0f, 1e-3f);
    }
    {
        PlanRig rig;  // a hole 5 units ahead with its transfer point far away
        ss::ObjectRef transfer = rig.engine.create_object("transfer");
        transfer.set_position({12, 0, 30});
        ss::ObjectRef hole = rig.box("hole", {0, 0, 5}, {2, 3, 2}, kGround, {0, 1.5f, 0});
        hole.add<game::Hole>()->pos_transfert = transfer;
        rig.plan(kF);
        expect_vec(rig.pc->next_Position, {0, rig.y, 5}, "hole");
        EXPECT_EQ(rig.flags(), kHole);
        expect_vec(PlayerControlAccess::hole_next_pos(*rig.pc), {12, 0, 30}, "transfer point");
    }
}

TEST(SlidePlanner, AnAutoMovePieceIsApproachedLikeAWallAndSetsTheFollowUp) {
    struct Case { int type; vec3 next; };
    const Case cases[] = {{0, kF}, {1, kB}, {2, kR}, {3, kL}, {7, kSentinel}, {-1, kSentinel}};
    for (const Case& c : cases) {
        PlanRig rig;
        // Swiping back into a piece whose face is 8 units away.
        ss::ObjectRef piece = rig.wall(kB, 8.0f, "auto");
        piece.add<game::type_collider>()->type = game::type_of_collider(c.type);
        rig.plan(kB);
        expect_vec(rig.pc->next_Position, {0, rig.y, -5}, "auto type " + std::to_string(c.type));
        EXPECT_EQ(rig.flags(), kAuto) << c.type;
        EXPECT_EQ(rig.next_dir(), c.next) << c.type;
        EXPECT_NEAR(std::fabs(rig.facing()), 180.0f, 1e-3f) << c.type;
    }
}

TEST(SlidePlanner, TurnPiecesTurnByKindAndIncomingSide) {
    const vec3 S = kSentinel;
    // Rows: turn kind 0..7 (and one out of range); columns: incoming forward, back, right, left.
    struct Row { int type; vec3 out[4]; };
    const Row rows[] = {
        {0, {S, kL, kF, S}},   // forward_left joins +z and -x
        {1, {kL, S, kB, S}},   // back_left joins -z and -x
        {2, {S, kR, S, kF}},   // forward_right joins +z and +x
        {3, {kR, S, S, kB}},   // back_right joins -z and +x
        {4, {kF, kF, kF, kF}},
        {5, {kB, kB, kB, kB}},
        {6, {kR, kR, kR, kR}},
        {7, {kL, kL, kL, kL}},
        {8, {S, S, S, S}},
    };
    const vec3 incoming[4] = {kF, kB, kR, kL};
    for (const Row& row : rows)
        for (int i = 0; i < 4; ++i) {
            PlanRig rig;
            const vec3 at = incoming[i] * 12.0f + vec3(0.3f, 0, 0.3f) * (vec3(1) - glm::abs(incoming[i]));
            ss::ObjectRef turn = rig.box("change_dir", at, {6, 3, 6}, kGround, {0, 1.5f, 0});
            turn.add<game::Change_direction>()->type = game::direction_type(row.type);
            rig.plan(incoming[i]);
            const std::string what = "kind " + std::to_string(row.type) + " entered going " + std::to_string(i);
            EXPECT_EQ(rig.next_dir(), row.out[i]) << what;
            expect_vec(rig.pc->next_Position, {at.x, rig.y, at.z}, what + ": target is the piece, centred");
            // A corner entered on a side it does not join (and a kind out of
            // range) turns nothing: the slide stops on it.
            const bool turns = row.type >= 4 && row.type < 8 ? true : row.out[i] != S;
            EXPECT_EQ(rig.flags(), turns ? kAuto : kMoving) << what;
        }
}

TEST(SlidePlanner, WithNoGroundHitTheFinishAreaSendsTheCharacterForward) {
    PlanRig rig;
    rig.box("", {-20, 1.5f, 0}, {6, 3, 6}, kFinish);  // the finish area lies to the left
    rig.model.set_local_rotation(ss::quat_about_y(-90.0f));
    rig.player.get<ss::RigidBody>()->set_velocity({1, 2, 3});
    rig.pc->next_Position = vec3(5, 5, 5);
    rig.plan(kL);
    EXPECT_EQ(rig.player.get<ss::RigidBody>()->velocity(), vec3(1, 2, 12));
    EXPECT_NEAR(rig.facing(), 0.0f, 1e-3f);
    EXPECT_EQ(rig.flags(), 0);
    EXPECT_EQ(rig.pc->next_Position, vec3(5, 5, 5));
    EXPECT_EQ(rig.pc->direction, kL);
}

TEST(SlidePlanner, NothingThatWayOrAZeroDirectionOnlySetsTheDirection) {
    PlanRig rig;
    rig.model.set_local_rotation(ss::quat_about_y(45.0f));
    rig.wall(kR, 10.0f);  // behind the swipe
    rig.plan(kL);
    EXPECT_EQ(rig.pc->direction, kL);
    EXPECT_EQ(rig.flags(), 0);
    EXPECT_EQ(rig.pc->next_Position, vec3(0));
    EXPECT_NEAR(rig.facing(), 45.0f, 1e-3f);
    EXPECT_EQ(rig.player.get<ss::RigidBody>()->velocity(), vec3(0));

    rig.plan(vec3(0));  // a chain that met no direction
    EXPECT_EQ(rig.pc->direction, vec3(0));
    EXPECT_EQ(rig.flags(), 0);
    EXPECT_EQ(rig.next_dir(), kSentinel);
    EXPECT_NEAR(rig.facing(), 45.0f, 1e-3f);
}

TEST(SlidePlanner, TheRayOnlySeesSolidGroundPiecesAtItsHeight) {
    PlanRig rig;
    rig.box("ice", {4, 1, 0}, {2, 2, 2}, kGround, vec3(0), true);  // a trigger, even on a ground layer
    rig.box("wall", {6, 1.5f, 0}, {1, 3, 1}, kPieces);              // off the ground layers
    rig.box("low", {8, 0.45f, 0}, {1, 0.9f, 1});                    // below the ray (y = 1)
    rig.box("high", {12, 1.5f, 0}, {1, 1.0f, 1});                   // spans y 1..2: hit
    rig.plan(kR);
    expect_vec(rig.pc->next_Position, {8.5f, rig.y, 0}, "stops 3 before the high box's face at 11.5");
    EXPECT_EQ(rig.flags(), kMoving);
}

TEST(SlidePlanner, AStopTileUnderThePlayerDoesNotHoldItThere) {
    PlanRig rig;
    rig.box("stop", {0, 0, 0}, {6, 3, 6}, kGround, {0, 1.5f, 0});  // the player stands on it
    rig.wall(kR, 15.0f);
    rig.plan(kR);
    expect_vec(rig.pc->next_Position, {12, rig.y, 0}, "slides off the stop tile");
    EXPECT_EQ(rig.flags(), kMoving);
}

TEST(SlidePlanner, TheFacingTurnsInThePlayersOwnFrame) {
    PlanRig rig;
    rig.player.set_rotation(ss::quat_about_y(90.0f));
    rig.wall(kR, 10.0f);
    rig.plan(kR);  // the ray still runs along world +x
    expect_vec(rig.pc->next_Position, {7, rig.y, 0}, "world axis");
    EXPECT_NEAR(std::fabs(rig.facing()), 180.0f, 1e-3f);  // 90 (own) then 90 (swipe)
}

}  // namespace
