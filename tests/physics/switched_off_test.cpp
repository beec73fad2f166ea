// Switched-off colliders moving with the scene (the stack of collected
// cubes on the moving character), against a real Bullet world: they are not
// re-read while off, and once back they take part where their objects are
// then, under the body they hang from then.
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace ss;

namespace {

constexpr int kGround = 8;
constexpr int kOther = 10;

// Writes every trigger enter it hears as "self<other".
struct Heard : Component {
    static inline std::vector<std::string>* log = nullptr;
    void on_trigger_enter(ObjectRef other) override { log->push_back(object().name() + "<" + other.name()); }
};

class SwitchedOff : public ::testing::Test {
protected:
    SwitchedOff() {
        register_physics_components(e.registry());
        e.registry().add<Heard>("Heard");
        e.add_system(&world);
        Heard::log = &log;
    }
    ObjectRef box(const std::string& name, vec3 pos, vec3 size, int layer, bool trigger) {
        ObjectRef o = e.create_object(name);
        o.set_position(pos);
        o.set_layer(layer);
        auto c = o.add<BoxCollider>();
        c->size = size;
        c->is_trigger = trigger;
        return o;
    }
    // A kinematic body with a trigger box.
    ObjectRef mover(const std::string& name, vec3 pos) {
        ObjectRef o = box(name, pos, vec3(1.0f), kOther, true);
        o.add<RigidBody>();
        return o;
    }
    // A static trigger that records what enters it.
    ObjectRef gate(const std::string& name, vec3 pos) {
        ObjectRef o = box(name, pos, vec3(0.5f), kOther, true);
        o.add<Heard>();
        return o;
    }
    // What a ray along +x at height y and depth z meets first on the ground
    // layer, and the x where it meets it.
    std::string hit_along_x(float y, float z = 0.0f) {
        RayHit hit;
        if (!world.raycast({-100.0f, y, z}, {1, 0, 0}, LayerMask{1u << kGround}, hit)) return "";
        char at[32];
        std::snprintf(at, sizeof at, "@%.1f", double(hit.point.x));
        return hit.object.name() + at;
    }
    void step(int n = 1) { e.frames(n, 0.02f); }

    Engine e{EngineDef{1, 0.02f}};
    PhysicsWorld world{e};
    std::vector<std::string> log;
};

TEST_F(SwitchedOff, AStackMovedByGameCodeIsNotReReadAndAPartBackTakesPartWhereItIsNow) {
    ObjectRef player = mover("player", vec3(0.0f));
    std::vector<ObjectRef> stack;
    for (int i = 1; i <= 50; ++i) {
        ObjectRef c = box("cube" + std::to_string(i), {0.0f, float(i), 0.0f}, vec3(1.0f), kGround, false);
        c.set_parent(player, true);
        c.get<BoxCollider>()->enabled = false;
        stack.push_back(c);
    }
    step();
    const uint64_t before = world.mirror_reads();
    for (int x = 1; x <= 10; ++x) {
        player.set_position({float(x), 0.0f, 0.0f});  // game code: the whole stack moves
        step();
        EXPECT_EQ(hit_along_x(3.0f), "");  // off: met neither where it was nor where it is
    }
    EXPECT_LE(world.mirror_reads() - before, 10u);  // the player's own box, once a step

    // Back on, without a move of its own: met at x = 10 (face at 9.5), and it
    // enters a gate on the path of its body, which the parts still off do not.
    gate("gate", {14.0f, 3.0f, 0.0f});
    gate("gate_high", {14.0f, 4.0f, 0.0f});
    stack[2].get<BoxCollider>()->enabled = true;
    EXPECT_EQ(hit_along_x(3.0f), "cube3@9.5");
    player.get<RigidBody>()->move_position({20.0f, 0.0f, 0.0f});
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"gate<cube3"}));
    EXPECT_EQ(hit_along_x(3.0f), "cube3@19.5");
    EXPECT_EQ(hit_along_x(4.0f), "");
}

TEST_F(SwitchedOff, APartHandedToAnotherBodyWhileOffMovesWithThatBodyOnceBack) {
    ObjectRef a = mover("a", {0.0f, 0.0f, 0.0f});
    ObjectRef b = mover("b", {0.0f, 0.0f, 10.0f});
    ObjectRef cube = box("cube", {0.0f, 1.0f, 0.0f}, vec3(1.0f), kGround, false);
    cube.set_parent(a, true);
    step();
    cube.get<BoxCollider>()->enabled = false;
    a.get<RigidBody>()->set_velocity({50.0f, 0.0f, 0.0f});  // one unit a step
    step(2);
    cube.set_parent(b, false);  // now one above b
    cube.set_local_position({0.0f, 1.0f, 0.0f});
    step(2);  // a moves on; the cube is off and no longer its part
    cube.get<BoxCollider>()->enabled = true;
    a.get<RigidBody>()->set_velocity(vec3(0.0f));
    EXPECT_EQ(hit_along_x(1.0f, 10.0f), "cube@-0.5");
    EXPECT_EQ(hit_along_x(1.0f, 0.0f), "");
    gate("gate", {5.0f, 1.0f, 10.0f});
    b.get<RigidBody>()->move_position({8.0f, 0.0f, 10.0f});
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"gate<cube"}));
    EXPECT_EQ(hit_along_x(1.0f, 10.0f), "cube@7.5");
    EXPECT_EQ(cube.get<BoxCollider>()->attached_body(), b.get<RigidBody>().get());
}

TEST_F(SwitchedOff, AStaticColliderMovedWhileOffIsMetWhereItIsOnceBack) {
    ObjectRef player = mover("player", vec3(0.0f));
    player.add<Heard>();
    ObjectRef wall = box("wall", {5.0f, 0.0f, 0.0f}, vec3(1.0f), kOther, false);
    ObjectRef ground = box("ground", {0.0f, 0.0f, 20.0f}, vec3(1.0f), kGround, false);
    step(2);
    wall.get<BoxCollider>()->enabled = false;
    ground.get<BoxCollider>()->enabled = false;
    wall.set_position({0.5f, 0.0f, 0.0f});  // onto the resting player, while off
    ground.set_position({30.0f, 0.0f, 0.0f});
    step(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(hit_along_x(0.0f), "");
    wall.get<BoxCollider>()->enabled = true;
    ground.get<BoxCollider>()->enabled = true;
    EXPECT_EQ(hit_along_x(0.0f), "ground@29.5");
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"player<wall"}));
}

}  // namespace
