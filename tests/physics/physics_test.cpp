// The collision world against a real Bullet world: ray casts, trigger enters,
// bodies, and how colliders follow the scene.
#include "engine/layout/layout.h"
#include "engine/physics/physics.h"
#include "engine/render/render_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ss;

namespace {

constexpr int kGround = 8;
constexpr int kWin = 9;
constexpr int kOther = 10;

// Writes every trigger enter it hears as "self<other", with what it saw of the world.
struct Recorder : Component {
    static inline std::vector<std::string>* log = nullptr;
    static inline PhysicsWorld* world = nullptr;
    static inline bool saw_locked = false;
    std::vector<vec3> positions_heard;
    bool switch_off_other = false;  // switches the other object's colliders off

    void on_trigger_enter(ObjectRef other) override {
        log->push_back(object().name() + "<" + other.name());
        positions_heard.push_back(object().position());
        if (world->locked()) saw_locked = true;
        if (switch_off_other)
            for (auto& c : other.get_all<BoxCollider>()) c->enabled = false;
    }
};

class Physics : public ::testing::Test {
protected:
    Physics() {
        register_physics_components(e.registry());
        register_render_components(e.registry());
        e.registry().add<Recorder>("Recorder");
        e.set_layer_name(kGround, "ground");
        e.set_layer_name(kWin, "win");
        e.set_layer_name(kOther, "other");
        e.add_system(&world);
        Recorder::log = &log;
        Recorder::world = &world;
        Recorder::saw_locked = false;
    }

    ObjectRef box(const std::string& name, vec3 pos, vec3 size, int layer = kGround, bool trigger = false,
                  std::string tag = "") {
        ObjectRef o = e.create_object(name);
        o.set_position(pos);
        o.set_layer(layer);
        o.set_tag(tag.empty() ? name : tag);
        auto c = o.add<BoxCollider>();
        c->size = size;  // set after creation, as game code does
        c->is_trigger = trigger;
        return o;
    }
    // A kinematic body with a trigger box that records what it enters.
    ObjectRef mover(const std::string& name, vec3 pos, vec3 size = vec3(1.0f)) {
        ObjectRef o = box(name, pos, size, kOther, true);
        o.add<RigidBody>();
        o.add<Recorder>();
        return o;
    }
    void step(int n = 1) { e.frames(n, 0.02f); }
    LayerMask mask(std::initializer_list<int> layers) {
        LayerMask m;
        for (int l : layers) m.bits |= 1u << l;
        return m;
    }

    Engine e{EngineDef{1, 0.02f}};
    PhysicsWorld world{e};
    std::vector<std::string> log;
};

// ---- ray casts --------------------------------------------------------------

TEST_F(Physics, RayReturnsNearestHitOnTheMaskWithExactPoint) {
    // The ray starts 1.0 above the bottom of the caster's mesh, as the slide planner does.
    ObjectRef caster = e.create_object("caster");
    caster.set_position({0.0f, 0.5f, 0.0f});
    caster.add<MeshRenderer>();  // a unit cube: bottom at y = 0
    const Bounds b = caster.get<MeshRenderer>()->bounds();
    const vec3 origin(caster.position().x, b.centre.y - b.extent.y + 1.0f, caster.position().z);
    ASSERT_EQ(origin.y, 1.0f);

    box("wall", {10.5f, 1.0f, 0.0f}, {1.0f, 4.0f, 1.0f});   // face at x = 10
    box("far", {20.5f, 1.0f, 0.0f}, {1.0f, 4.0f, 1.0f});    // behind it
    box("near_other", {6.5f, 1.0f, 0.0f}, {1.0f, 4.0f, 1.0f}, kOther);
    box("win_area", {-30.0f, 1.0f, 0.0f}, {10.0f, 4.0f, 10.0f}, kWin);
    box("four", {0.0f, 1.0f, 4.5f}, {4.0f, 4.0f, 1.0f});     // face exactly 4 ahead
    box("four01", {0.0f, 1.0f, -4.51f}, {4.0f, 4.0f, 1.0f}); // face 4.01 behind

    struct Case { vec3 dir; LayerMask mask; const char* tag; float distance; vec3 normal; };
    const Case cases[] = {
        {{1, 0, 0}, mask({kGround}), "wall", 10.0f, {-1, 0, 0}},
        {{3, 0, 0}, mask({kGround}), "wall", 10.0f, {-1, 0, 0}},        // direction normalised inside
        {{1, 0, 0}, mask({kGround, kOther}), "near_other", 6.0f, {-1, 0, 0}},
        {{1, 0, 0}, mask({kOther}), "near_other", 6.0f, {-1, 0, 0}},
        {{-1, 0, 0}, mask({kWin}), "win_area", 25.0f, {1, 0, 0}},
        {{0, 0, 1}, mask({kGround}), "four", 4.0f, {0, 0, -1}},
        {{0, 0, -1}, mask({kGround}), "four01", 4.01f, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        RayHit hit;
        ASSERT_TRUE(world.raycast(origin, c.dir, c.mask, hit));
        EXPECT_EQ(hit.object.tag(), c.tag);
        EXPECT_EQ(hit.distance, c.distance);  // exact: slide planning compares 1.0 with 1.0
        EXPECT_EQ(hit.point, origin + glm::normalize(c.dir) * c.distance);
        EXPECT_EQ(hit.normal, c.normal);
        EXPECT_EQ(hit.collider, hit.object.get<BoxCollider>().get());
    }
}

TEST_F(Physics, RayMissesOtherLayersTriggersSwitchedOffAndInactiveColliders) {
    const vec3 o(0.0f, 1.0f, 0.0f);
    ObjectRef trig = box("trigger", {3.5f, 1.0f, 0.0f}, vec3(1.0f), kGround, true);
    ObjectRef off = box("off", {5.5f, 1.0f, 0.0f}, vec3(1.0f));
    ObjectRef hidden = box("hidden", {7.5f, 1.0f, 0.0f}, vec3(1.0f));
    ObjectRef elsewhere = box("elsewhere", {8.5f, 1.0f, 0.0f}, vec3(1.0f), kOther);
    box("wall", {12.5f, 1.0f, 0.0f}, vec3(1.0f));
    off.get<BoxCollider>()->enabled = false;
    hidden.set_active(false);

    RayHit hit;
    ASSERT_TRUE(world.raycast(o, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(hit.object.tag(), "wall");
    EXPECT_EQ(hit.distance, 12.0f);

    // Nothing on the mask, a zero or broken direction, or a limit short of the wall: no hit, `out` untouched.
    RayHit untouched;
    untouched.distance = -7.0f;
    EXPECT_FALSE(world.raycast(o, {1, 0, 0}, mask({kWin}), untouched));
    EXPECT_FALSE(world.raycast(o, {0, 0, 0}, mask({kGround}), untouched));
    EXPECT_FALSE(world.raycast(o, {NAN, 0, 0}, mask({kGround}), untouched));
    EXPECT_FALSE(world.raycast(o, {1, 0, 0}, mask({kGround}), untouched, 11.9f));
    EXPECT_FALSE(world.raycast(o, {-1, 0, 0}, mask({kGround, kOther}), untouched));
    EXPECT_EQ(untouched.distance, -7.0f);
    ASSERT_TRUE(world.raycast(o, {1, 0, 0}, mask({kGround}), hit, 12.0f));  // the limit is inclusive

    // The flags are read live: switched back on, each is hit again.
    off.get<BoxCollider>()->enabled = true;
    ASSERT_TRUE(world.raycast(o, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(hit.object.tag(), "off");
    trig.get<BoxCollider>()->is_trigger = false;
    ASSERT_TRUE(world.raycast(o, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(hit.object.tag(), "trigger");
    elsewhere.set_layer(kGround);
    hidden.set_active(true);
    ASSERT_TRUE(world.raycast({6.0f, 1.0f, 0.0f}, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(hit.object.tag(), "hidden");
    ASSERT_TRUE(world.raycast({8.25f, 1.0f, 0.0f}, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(hit.object.tag(), "wall") << "a ray starting inside a collider does not hit it";
    hidden.set_active(false);
    ASSERT_TRUE(world.raycast({6.0f, 1.0f, 0.0f}, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(hit.object.tag(), "elsewhere") << "moved to a layer of the mask";
    elsewhere.set_layer(kWin);
    ASSERT_TRUE(world.raycast({6.0f, 1.0f, 0.0f}, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(hit.object.tag(), "wall");
}

TEST_F(Physics, CollidersFollowTheirObjectsWorldPlacement) {
    ObjectRef parent = e.create_object("parent");
    parent.set_position({100.0f, 0.0f, 0.0f});
    parent.set_local_scale({2.0f, 2.0f, 2.0f});
    ObjectRef child = box("child", vec3(0.0f), vec3(1.0f));
    child.set_parent(parent, false);
    child.set_local_position({5.0f, 0.0f, 0.0f});          // world x = 110, scaled half size 1
    child.get<BoxCollider>()->center = {0.0f, 0.0f, 1.0f};  // world z offset 2
    RayHit hit;
    ASSERT_TRUE(world.raycast({0.0f, 0.0f, 2.0f}, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(hit.object, child);
    EXPECT_FLOAT_EQ(hit.point.x, 109.0f);

    // Moving the parent after the first ray moves the collider for the next one.
    parent.set_position({50.0f, 0.0f, 0.0f});
    ASSERT_TRUE(world.raycast({0.0f, 0.0f, 2.0f}, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_FLOAT_EQ(hit.point.x, 59.0f);

    // A rotated object turns its box: 4 long along its own x, facing the ray along world z.
    ObjectRef turned = box("turned", {0.0f, 0.0f, 30.0f}, {4.0f, 1.0f, 1.0f});
    turned.set_euler_angles({0.0f, 90.0f, 0.0f});
    ASSERT_TRUE(world.raycast({0.0f, 0.0f, 0.0f}, {0, 0, 1}, mask({kGround}), hit));
    EXPECT_NEAR(hit.distance, 28.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
    EXPECT_NEAR(turned.get<BoxCollider>()->bounds().extent.z, 2.0f, 1e-5f);

    // Spheres: radius times the largest scale axis.
    ObjectRef ball = e.create_object("ball");
    ball.set_layer(kOther);
    ball.set_position({0.0f, 0.0f, -20.0f});
    ball.set_local_scale({1.0f, 3.0f, 1.0f});
    ball.add<SphereCollider>()->radius = 1.0f;
    ASSERT_TRUE(world.raycast({0.0f, 0.0f, 0.0f}, {0, 0, -1}, mask({kOther}), hit));
    EXPECT_EQ(hit.object, ball);
    EXPECT_FLOAT_EQ(hit.distance, 17.0f);

    // A static collider's new size counts once its object moves (or on refresh()).
    child.get<BoxCollider>()->size = {3.0f, 1.0f, 1.0f};
    world.refresh();
    ASSERT_TRUE(world.raycast({0.0f, 0.0f, 2.0f}, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_FLOAT_EQ(hit.point.x, 57.0f);
}

TEST_F(Physics, TemplatesTakeNoPartUntilCopiedAndTheWorldTakesInAnExistingScene) {
    ObjectRef proto = e.create_template("piece");
    proto.set_layer(kGround);
    proto.add<BoxCollider>();
    RayHit hit;
    EXPECT_FALSE(world.raycast({-5.0f, 0.0f, 0.0f}, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(world.collider_count(), 0u);
    ObjectRef copy = e.instantiate(e.as_template(proto), {3.0f, 0.0f, 0.0f}, kIdentity);
    ASSERT_TRUE(world.raycast({-5.0f, 0.0f, 0.0f}, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(hit.object, copy);
    EXPECT_EQ(hit.distance, 7.5f);

    // A second engine whose world is made after its scene.
    Engine e2{EngineDef{2, 0.02f}};
    register_physics_components(e2.registry());
    ObjectRef wall = e2.create_object("wall");
    wall.add<BoxCollider>();
    wall.set_position({4.0f, 0.0f, 0.0f});
    PhysicsWorld w2(e2);
    EXPECT_EQ(e2.service<PhysicsWorld>(), &w2);
    ASSERT_TRUE(w2.raycast({0.0f, 0.0f, 0.0f}, {1, 0, 0}, LayerMask{1u}, hit));
    EXPECT_EQ(hit.object, wall);
}

TEST_F(Physics, LayoutsPlaceCollidersAndBodiesWithTheirFields) {
    const auto roots = layout::build_string(e, R"({"objects": [
        {"name": "wall", "layer": "ground", "position": [10, 0, 0],
         "components": [{"class": "BoxCollider", "size": [2, 2, 2], "center": [1, 0, 0]}]},
        {"name": "ball", "layer": "other", "position": [0, 0, 10],
         "components": [{"class": "SphereCollider", "radius": 2, "is_trigger": true}]},
        {"name": "body", "components": [{"class": "RigidBody", "is_kinematic": false, "use_gravity": true},
                                        {"class": "BoxCollider", "enabled": false}]}]})");
    ASSERT_EQ(roots.size(), 3u);
    RayHit hit;
    ASSERT_TRUE(world.raycast({0.0f, 0.0f, 0.0f}, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(hit.distance, 10.0f);
    EXPECT_FALSE(world.raycast({0.0f, 0.0f, 0.0f}, {0, 0, 1}, mask({kOther}), hit)) << "a trigger";
    auto rb = roots[2].get<RigidBody>();
    EXPECT_FALSE(rb->is_kinematic);
    EXPECT_TRUE(rb->use_gravity);
    EXPECT_FALSE(roots[2].get<BoxCollider>()->enabled);
    EXPECT_EQ(roots[2].get<BoxCollider>()->attached_body(), rb.get());
    EXPECT_EQ(roots[0].get<BoxCollider>()->attached_body(), nullptr);
}

// ---- trigger enters ---------------------------------------------------------

TEST_F(Physics, TriggerEnterIsReportedOnceAfterTheStepUntilThePairSeparates) {
    ObjectRef player = mover("player", {0.0f, 0.0f, 0.0f});
    box("cube", {3.0f, 0.0f, 0.0f}, vec3(1.0f), kOther);
    auto rb = player.get<RigidBody>();

    step();  // nothing near yet
    EXPECT_TRUE(log.empty());
    rb->move_position({2.5f, 0.0f, 0.0f});  // overlaps the cube by 0.5
    step();
    ASSERT_EQ(log, (std::vector<std::string>{"player<cube"}));
    EXPECT_FALSE(Recorder::saw_locked) << "handed out after the step, never during it";
    EXPECT_EQ(player.get<Recorder>()->positions_heard.back(), vec3(2.5f, 0.0f, 0.0f)) << "the body had already moved";

    rb->move_position({3.2f, 0.0f, 0.0f});  // still overlapping
    step(5);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(world.overlap_count(), 1u);

    rb->move_position({0.0f, 0.0f, 0.0f});  // apart again
    step();
    EXPECT_EQ(world.overlap_count(), 0u);
    rb->move_position({2.5f, 0.0f, 0.0f});
    step();
    EXPECT_EQ(log.size(), 2u) << "a new overlap after separating is reported again";

    // Touching faces do not count as an overlap.
    rb->move_position({-5.0f, 0.0f, 0.0f});
    step();
    log.clear();
    box("touch", {-6.0f, 0.0f, 0.0f}, vec3(1.0f), kOther);
    step(2);
    EXPECT_TRUE(log.empty());
}

TEST_F(Physics, StaticCollidersNeverTriggerEachOtherAndBodyPartsNeverEachOther) {
    ObjectRef a = box("static_trigger", {0.0f, 0.0f, 0.0f}, vec3(2.0f), kOther, true);
    a.add<Recorder>();
    ObjectRef b = box("static_box", {0.5f, 0.0f, 0.0f}, vec3(2.0f), kOther);
    b.add<Recorder>();
    // One body with two overlapping colliders, one of them a trigger on a child.
    ObjectRef body = mover("body", {20.0f, 0.0f, 0.0f});
    ObjectRef part = box("part", vec3(0.0f), vec3(1.0f), kOther);
    part.set_parent(body, false);
    part.add<Recorder>();
    step(3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(part.get<BoxCollider>()->attached_body(), body.get<RigidBody>().get());
}

TEST_F(Physics, MovePositionFindsTheTriggersPassedThroughInTheOrderMet) {
    ObjectRef player = mover("player", {0.0f, 0.0f, 0.0f});
    for (float x : {20.0f, 10.0f, 30.0f, 45.0f}) {  // created out of order on purpose
        ObjectRef g = box("gap" + std::to_string(int(x)), {x, 0.0f, 0.0f}, {0.2f, 1.0f, 1.0f}, kOther, true);
        g.add<Recorder>();
    }
    player.get<RigidBody>()->move_position({35.0f, 0.0f, 0.0f});  // through 10, 20, 30 in one step
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"player<gap10", "gap10<player", "player<gap20", "gap20<player",
                                             "player<gap30", "gap30<player"}));
    EXPECT_EQ(player.position(), vec3(35.0f, 0.0f, 0.0f));
    EXPECT_EQ(world.overlap_count(), 0u) << "passed through, overlapping none at the end";

    // Back again: met in the reverse order; a gap switched off is skipped.
    log.clear();
    e.find("gap20").get<BoxCollider>()->enabled = false;
    player.get<RigidBody>()->move_position({0.0f, 0.0f, 0.0f});
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"player<gap30", "gap30<player", "player<gap10", "gap10<player"}));
}

TEST_F(Physics, APairSwitchedOffByAnEarlierHandlerOfTheStepIsNotReported) {
    // Two trigger parts of one body meet the same cube in one step; the first
    // handler switches the cube's collider off, so the second contact is dropped.
    ObjectRef player = mover("player", {0.0f, 0.0f, 0.0f});
    player.get<Recorder>()->switch_off_other = true;
    ObjectRef tail = box("tail", {-1.0f, 0.0f, 0.0f}, vec3(1.0f), kOther, true);
    tail.set_parent(player, true);
    tail.add<Recorder>();
    ObjectRef cube = box("cube", {5.0f, 0.0f, 0.0f}, vec3(1.0f), kOther);
    player.get<RigidBody>()->move_position({5.5f, 0.0f, 0.0f});  // player box first, then the tail
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"player<cube"}));
    EXPECT_FALSE(cube.get<BoxCollider>()->enabled);
    // Switched on again before the next step: the dropped contact is new then,
    // the reported one (never seen apart by a step) is not.
    cube.get<BoxCollider>()->enabled = true;
    player.get<Recorder>()->switch_off_other = false;
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"player<cube", "tail<cube"}));
}

TEST_F(Physics, PartsSwitchedOffWhileTheirBodyMovesAreFoundWhereTheyAreOnceBack) {
    // A collected cube: a child of the moving body, its collider switched off.
    ObjectRef player = mover("player", {0.0f, 0.0f, 0.0f});
    ObjectRef cube = box("cube", {0.0f, 2.0f, 0.0f}, vec3(1.0f), kGround);
    cube.set_parent(player, true);
    cube.get<BoxCollider>()->enabled = false;
    player.get<RigidBody>()->set_velocity({50.0f, 0.0f, 0.0f});
    step(10);  // 10 units on
    player.get<RigidBody>()->set_velocity(vec3(0.0f));
    cube.get<BoxCollider>()->enabled = true;
    RayHit hit;
    ASSERT_TRUE(world.raycast({5.0f, 2.0f, 0.0f}, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(hit.object, cube);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
}

TEST_F(Physics, TwoBodiesTriggerEachOtherWithRelativeMotion) {
    ObjectRef a = mover("a", {0.0f, 0.0f, 0.0f});
    ObjectRef b = mover("b", {10.0f, 0.0f, 0.0f});
    // Both move right by 10: they never meet although each passes the other's start.
    a.get<RigidBody>()->move_position({10.0f, 0.0f, 0.0f});
    b.get<RigidBody>()->move_position({20.0f, 0.0f, 0.0f});
    step();
    EXPECT_TRUE(log.empty());
    // Head-on, crossing within one step.
    a.get<RigidBody>()->set_velocity({500.0f, 0.0f, 0.0f});
    b.get<RigidBody>()->set_velocity({-500.0f, 0.0f, 0.0f});
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"a<b", "b<a"}));
}

TEST_F(Physics, SwitchedOffOrInactiveCollidersReportNothingUntilBack) {
    ObjectRef player = mover("player", {0.0f, 0.0f, 0.0f});
    ObjectRef cube = box("cube", {0.5f, 0.0f, 0.0f}, vec3(1.0f), kOther);
    cube.get<BoxCollider>()->enabled = false;
    step(2);
    EXPECT_TRUE(log.empty());
    cube.get<BoxCollider>()->enabled = true;
    step();
    EXPECT_EQ(log.size(), 1u);
    cube.set_active(false);
    step();
    cube.set_active(true);
    step();
    EXPECT_EQ(log.size(), 2u);
    player.get<BoxCollider>()->enabled = false;
    step();
    player.get<BoxCollider>()->enabled = true;
    step();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(Physics, ARestingBodyHearsStaticCollidersThatComeToIt) {
    mover("player", {0.0f, 0.0f, 0.0f});
    ObjectRef wall = box("wall", {5.0f, 0.0f, 0.0f}, vec3(1.0f), kOther);
    step(3);
    EXPECT_TRUE(log.empty());
    wall.set_position({0.5f, 0.0f, 0.0f});  // moved onto the resting body by game code
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"player<wall"}));
    box("dropped", {0.0f, 0.2f, 0.0f}, vec3(1.0f), kOther);  // placed on it
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"player<wall", "player<dropped"}));
    wall.get<BoxCollider>()->center = {5.0f, 0.0f, 0.0f};  // shape moved away; counts from refresh()
    world.refresh();
    step();
    wall.get<BoxCollider>()->center = vec3(0.0f);
    world.refresh();
    step();
    EXPECT_EQ(log.size(), 3u);
    step(3);
    EXPECT_EQ(log.size(), 3u);
}

// ---- bodies -----------------------------------------------------------------

TEST_F(Physics, VelocityMovesABodyEveryStepAndGravityPullsOnlyNonKinematicOnes) {
    ObjectRef kin = mover("kin", {0.0f, 5.0f, 0.0f});
    auto krb = kin.get<RigidBody>();
    krb->use_gravity = true;  // kinematic: gravity does not apply
    krb->set_velocity({5.0f, 0.0f, 0.0f});
    step(10);
    EXPECT_NEAR(kin.position().x, 1.0f, 1e-5f);
    EXPECT_EQ(kin.position().y, 5.0f);
    EXPECT_EQ(krb->velocity(), vec3(5.0f, 0.0f, 0.0f));

    // A pending move wins over the velocity for its step; the velocity stays.
    krb->move_position({0.0f, 5.0f, 0.0f});
    step();
    EXPECT_EQ(kin.position(), vec3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(krb->velocity(), vec3(5.0f, 0.0f, 0.0f));
    krb->set_velocity(vec3(0.0f));

    // A falling body lands on a solid floor and slides along it.
    box("floor", {0.0f, -0.5f, 0.0f}, {100.0f, 1.0f, 100.0f}, kGround);
    ObjectRef rock = box("rock", {20.0f, 3.0f, 0.0f}, vec3(1.0f), kOther);
    auto rrb = rock.add<RigidBody>();
    rrb->is_kinematic = false;
    rrb->use_gravity = true;
    step(100);
    EXPECT_NEAR(rock.position().y, 0.5f, 2e-3f);
    EXPECT_GE(rock.position().y, 0.5f);
    EXPECT_NEAR(rrb->velocity().y, 0.0f, 0.5f);
    rrb->set_velocity({2.0f, 0.0f, 0.0f});
    step(50);
    EXPECT_NEAR(rock.position().x, 22.0f, 1e-3f);
    EXPECT_NEAR(rock.position().y, 0.5f, 2e-3f);
}

TEST_F(Physics, DestroyedObjectsAndComponentsLeaveTheWorld) {
    ObjectRef player = mover("player", {0.0f, 0.0f, 0.0f});
    ObjectRef wall = box("wall", {5.0f, 0.0f, 0.0f}, vec3(1.0f));
    ObjectRef gap = box("gap", {3.0f, 0.0f, 0.0f}, vec3(1.0f), kOther, true);
    RayHit hit;
    ASSERT_TRUE(world.raycast({0.0f, 0.0f, 0.0f}, {1, 0, 0}, mask({kGround}), hit));
    EXPECT_EQ(world.collider_count(), 3u);
    EXPECT_EQ(world.body_count(), 1u);

    wall.destroy();
    gap.destroy();
    step();  // destroyed at the end of this frame
    EXPECT_EQ(world.collider_count(), 1u);
    EXPECT_FALSE(world.raycast({0.0f, 0.0f, 0.0f}, {1, 0, 0}, mask({kGround}), hit));
    player.get<RigidBody>()->move_position({6.0f, 0.0f, 0.0f});
    step();
    EXPECT_TRUE(log.empty());

    // A body removed alone leaves its colliders static; a collider removed alone is gone.
    e.destroy(*player.get<RigidBody>());
    step();
    EXPECT_EQ(world.body_count(), 0u);
    EXPECT_EQ(player.get<BoxCollider>()->attached_body(), nullptr);
    e.destroy(*player.get<BoxCollider>());
    step();
    EXPECT_EQ(world.collider_count(), 0u);
}

// The game's runtime drops its world before the engine's objects, as a
// whole: a full world (built, waiting to be built, moving, on several layers)
// goes without touching its components, and a new world on the same engine
// takes in the scene as it stands.
TEST(PhysicsLifetime, AWorldDroppedWholeLeavesItsCollidersToTheNextWorld) {
    Engine e{EngineDef{5, 0.02f}};
    register_physics_components(e.registry());
    auto w = std::make_unique<PhysicsWorld>(e);
    e.add_system(w.get());
    for (int i = 0; i < 300; ++i) {
        ObjectRef o = e.create_object("wall" + std::to_string(i));
        o.set_position({float(i) * 2.0f, 0.0f, float(i % 3)});
        o.set_layer(i % 4);
        o.add<BoxCollider>();
    }
    ObjectRef mover = e.create_object("mover");
    mover.add<SphereCollider>();
    mover.add<RigidBody>()->set_velocity({0.0f, 0.0f, 1.0f});
    e.frames(2, 0.02f);
    e.create_object("late").add<BoxCollider>();  // not built into Bullet yet
    ASSERT_EQ(w->collider_count(), 302u);
    w.reset();
    EXPECT_EQ(e.service<PhysicsWorld>(), nullptr);
    EXPECT_EQ(e.find("wall7").get<BoxCollider>()->attached_body(), nullptr);
    e.frames(1, 0.02f);

    PhysicsWorld again(e);
    e.add_system(&again);
    EXPECT_EQ(again.collider_count(), 302u);
    EXPECT_EQ(again.body_count(), 1u);
    RayHit hit;
    ASSERT_TRUE(again.raycast({12.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, LayerMask{1u << 2}, hit));
    EXPECT_EQ(hit.object.name(), "wall6");
    e.frames(1, 0.02f);
}

TEST(PhysicsLifetime, WorldAndEngineMayGoInEitherOrder) {
    {
        Engine e{EngineDef{3, 0.02f}};
        register_physics_components(e.registry());
        auto w = std::make_unique<PhysicsWorld>(e);
        e.add_system(w.get());
        ObjectRef o = e.create_object("o");
        o.add<BoxCollider>();
        o.add<RigidBody>()->set_velocity({1.0f, 0.0f, 0.0f});
        e.frames(2, 0.02f);
        w.reset();  // the world goes first: the engine runs on without it
        EXPECT_EQ(e.service<PhysicsWorld>(), nullptr);
        e.frames(2, 0.02f);
        o.destroy();
        e.frames(1, 0.02f);
    }
    {
        auto e = std::make_unique<Engine>(EngineDef{4, 0.02f});
        register_physics_components(e->registry());
        PhysicsWorld w(*e);
        e->add_system(&w);
        e->create_object("o").add<BoxCollider>();
        e->create_object("p").add<RigidBody>();
        e->frames(1, 0.02f);
        e.reset();  // the engine goes first, as tools and tests may do
        EXPECT_EQ(w.collider_count(), 0u);
        EXPECT_EQ(w.body_count(), 0u);
    }
}

}  // namespace
