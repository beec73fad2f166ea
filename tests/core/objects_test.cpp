/*
 * Checks object handles, component references, layers, scripted input, random numbers and the
 * class registry against the engine's public calls. Most tests build a Fixture, whose engine has
 * the probe classes registered and whose log receives the probes' notes through one global journal
 * pointer. They change objects, call frame() to let deferred work such as destruction happen, and
 * then look at handles, searches or the log. The Random and Registry tests need no engine and
 * build their subject directly.
 */
#include "probes.h"

#include <gtest/gtest.h>

using namespace probe;
using ss::ObjectRef;

TEST(Objects, HandlesGoStaleWhenTheObjectIsDestroyedAndSlotsAreReused) {
    Fixture f;
    ObjectRef a = f.engine.create_object("a");
    ss::Ref<Recorder> r = a.add<Recorder>();
    EXPECT_TRUE(a.alive());
    a.destroy();
    EXPECT_TRUE(a.alive()) << "destroy is deferred to the end of the frame";
    f.frame();
    EXPECT_FALSE(a.alive());
    EXPECT_FALSE(r.alive());
    EXPECT_THROW(a.name(), ss::MissingReference);
    // The reference is checked at the moment of access, so reading a field through it throws just
    // as a call on the object handle does.
    EXPECT_THROW(r->label, ss::MissingReference);
    // The freed slot is reused with a new generation; the old handle stays dead.
    ObjectRef b = f.engine.create_object("b");
    // Both handles now carry the same index, so only the generation can tell the dead object from
    // the new one.
    EXPECT_EQ(b.handle().index, a.handle().index);
    EXPECT_FALSE(a.alive());
    EXPECT_THROW(ObjectRef().name(), ss::MissingReference);
    EXPECT_THROW(ss::Ref<Recorder>()->label, ss::MissingReference);
}

TEST(Objects, HandlesOfAnEngineThatIsGoneAreDead) {
    // Declared outside the block so that they outlive the engine, which is destroyed at the
    // closing brace.
    ObjectRef a;
    ss::Ref<Recorder> r;
    {
        Fixture f;
        a = f.engine.create_object("a");
        r = a.add<Recorder>();
    }
    Fixture g;  // a later engine must not answer for the old handles
    g.engine.create_object("x").add<Recorder>();
    EXPECT_FALSE(a.alive());
    EXPECT_FALSE(r.alive());
}

// The static instance pattern: reading it after its object is gone is a
// missing reference, not a dangling pointer.
class Manager : public ss::Component {
public:
    // Shared by the whole program, so it outlives each Fixture. It is set from on_create, which
    // runs inside add<Manager>(), and so can be read straight after that call.
    static inline ss::Ref<Manager> instance;
    int value = 7;
    void on_create() override { instance = this; }
};

TEST(Objects, StaticInstanceOfADestroyedObjectIsAMissingReference) {
    Fixture f;
    ObjectRef m = f.engine.create_object("manager");
    m.add<Manager>();
    EXPECT_EQ(Manager::instance->value, 7);
    m.destroy();
    f.frame();
    EXPECT_THROW((void)Manager::instance->value, ss::MissingReference);
}

TEST(Objects, MissingReferenceEndsOnlyItsCallAndTheFrameGoesOn) {
    Fixture f;
    // Created before "good", and its frame hook is expected to run first: a "good.frame" after
    // "faulty.before" shows that the throw did not cut the frame short.
    f.engine.create_object("bad").add<Faulty>();
    auto good = f.engine.create_object("good").add<Recorder>();
    good->label = "good";
    f.frame();
    f.frame();
    // Only the last two notes are compared, because creation, first-frame and fixed-step notes
    // come before them.
    const Journal expected_tail{"faulty.before", "good.frame"};
    ASSERT_GE(f.log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(f.log.end() - 2, f.log.end()), expected_tail);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "faulty.after"), 0);
    // One throw in each of the two frames: the component is called again after its first error.
    EXPECT_EQ(f.engine.errors_caught(), 2u);
    EXPECT_NE(f.engine.last_error().find("Faulty.on_frame: missing reference"), std::string::npos) << f.engine.last_error();
}

TEST(Objects, ButtonMethodsRunInsideTheBoundary) {
    Fixture f;
    auto l = f.engine.create_object("l").add<Linker>();
    EXPECT_TRUE(f.engine.invoke(*l, "press"));
    // pressed starts at -1, so 0 proves that press() really ran.
    EXPECT_EQ(l->pressed, 0);
    EXPECT_TRUE(f.engine.invoke(*l, "press_n", 3));
    EXPECT_EQ(l->pressed, 3);
    EXPECT_FALSE(f.engine.invoke(*l, "no_such_button"));
}

TEST(Objects, HierarchyTransformsAndSearches) {
    Fixture f;
    ObjectRef root = f.engine.create_object("root");
    root.set_position({10, 0, 0});
    root.set_euler_angles({0, 90, 0});
    ObjectRef a = f.engine.create_object("a", root);
    ObjectRef b = f.engine.create_object("b", root);
    // The quarter turn about y carries local (0, 0, 1) to world (1, 0, 0); added to the root's
    // (10, 0, 0) this gives x = 11, z = 0.
    a.set_local_position({0, 0, 1});  // +z of a parent turned to face +x
    EXPECT_NEAR(a.position().x, 11.0f, 1e-5);
    EXPECT_NEAR(a.position().z, 0.0f, 1e-5);
    EXPECT_NEAR(a.euler_angles().y, 90.0f, 1e-3);
    EXPECT_EQ(root.child(1), b);
    EXPECT_EQ(root.find_child("a"), a);
    // The two children have indices 0 and 1, so 2 throws instead of giving an empty handle.
    EXPECT_THROW(root.child(2), ss::MissingReference);
    EXPECT_EQ(f.engine.find("root/b"), b);

    // Re-parenting keeps the world placement.
    b.set_position({3, 4, 5});
    // An empty handle as parent detaches b to the top level. The tag searches below rely on this:
    // b stays active when root is switched off.
    b.set_parent({});
    EXPECT_NEAR(glm::distance(b.position(), ss::vec3(3, 4, 5)), 0.0f, 1e-5);
    EXPECT_EQ(root.child_count(), 1);

    a.set_tag("ice");
    b.set_tag("ice");
    EXPECT_EQ(f.engine.find_with_tag("ice"), a);
    EXPECT_EQ(f.engine.find_all_with_tag("ice").size(), 2u);
    root.set_active(false);  // searches see active objects only
    // a is off only through its parent; its own flag is untouched.
    EXPECT_FALSE(a.active_in_hierarchy());
    EXPECT_TRUE(a.active_self());
    EXPECT_EQ(f.engine.find_with_tag("ice"), b);
    EXPECT_TRUE(f.engine.find("root").empty());
}

TEST(Objects, FirstComponentOfATypeInTheScene) {
    Fixture f;
    // Created first, so a search that ignored the active state would return this one and fail the
    // test.
    ObjectRef hidden = f.engine.create_object("hidden");
    hidden.add<Recorder>()->label = "hidden";
    hidden.set_active(false);
    f.engine.create_object("shown").add<Recorder>()->label = "shown";
    EXPECT_EQ(f.engine.find_component<Recorder>()->label, "shown");
    EXPECT_TRUE(f.engine.find_component<Linker>().empty());
}

TEST(Objects, LayersHaveNamesAndMasks) {
    Fixture f;
    f.engine.set_layer_name(8, "ground");
    f.engine.set_layer_name(9, "win");
    EXPECT_EQ(f.engine.layer_index("win"), 9);
    EXPECT_EQ(f.engine.layer_index("nope"), -1);
    const ss::LayerMask m = f.engine.layer_mask({"ground", "win"});
    EXPECT_TRUE(m.has(8) && m.has(9) && !m.has(0));
    EXPECT_THROW(f.engine.create_object().set_layer(32), std::out_of_range);
}

TEST(Input, ScriptedEventsArriveFrameByFrame) {
    Fixture f;
    ss::ScriptedInput in;
    // The first argument is the frame in which the event arrives. Frame 1 is the first f.frame()
    // call, so its result lands in seen[0].
    in.press(1, {100, 100});
    in.move(2, {130, 90});
    in.release(3, {130, 90});
    in.key(2, "n");
    f.engine.set_input_source(&in);
    struct Seen { bool down, up, held; ss::vec2 pos; float axis; bool n; };
    std::vector<Seen> seen;
    for (int i = 0; i < 4; ++i) {
        f.frame();
        const ss::InputState& s = f.engine.input();
        seen.push_back({s.pointer_down, s.pointer_up, s.pointer_held, s.pointer, s.axis_pointer_x(), s.key_pressed("n")});
    }
    EXPECT_TRUE(seen[0].down && seen[0].held && !seen[0].up);
    EXPECT_EQ(seen[0].axis, 0.0f) << "a press is not movement";
    EXPECT_FALSE(seen[1].down);
    EXPECT_TRUE(seen[1].held && seen[1].n);
    // The pointer went from x = 100 to 130, and those 30 units read as 3.0 on the axis, a tenth of
    // the distance.
    EXPECT_FLOAT_EQ(seen[1].axis, 3.0f);
    EXPECT_EQ(seen[1].pos, ss::vec2(130, 90));
    // The key was pressed in frame 2 only, and key_pressed no longer reports it one frame later.
    EXPECT_TRUE(seen[2].up && !seen[2].held && !seen[2].n);
    EXPECT_FALSE(seen[3].up || seen[3].down);
}

TEST(Random, RangesAreClosedForRealsHalfOpenForIntsAndSeeded) {
    // Equal seeds must give equal sequences, which holds only while both generators make the same
    // draws in the same order, as the loop does.
    ss::Random a(42), b(42);
    bool saw_lo = false, saw_hi = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = a.range(0, 3);
        EXPECT_EQ(v, b.range(0, 3));
        ASSERT_TRUE(v >= 0 && v < 3);
        saw_lo |= v == 0;
        // 2 is the largest value the half-open range 0 to 3 can give; 2000 draws make missing
        // either end practically impossible.
        saw_hi |= v == 2;
        const float x = a.range(-1.0f, 1.0f);
        EXPECT_EQ(x, b.range(-1.0f, 1.0f));
        ASSERT_TRUE(x >= -1.0f && x <= 1.0f);
    }
    EXPECT_TRUE(saw_lo && saw_hi);
    // A range with equal ends returns that value, for integers too, where a half-open range would
    // otherwise be empty.
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(2.5f, 2.5f), 2.5f);
}

// A second class under a taken name is refused: the first table, found by
// name and by class, stays whole (it was freed under the class's key before).
TEST(Registry, ATakenNameIsRefusedAndTheFirstClassStays) {
    ss::Registry r;
    r.add<Recorder>("Recorder").field("label", &Recorder::label);
    EXPECT_THROW(r.add<Linker>("Recorder"), std::logic_error);
    // Repeating the same class under its own name is refused as well, not taken as a harmless
    // no-op.
    EXPECT_THROW(r.add<Recorder>("Recorder"), std::logic_error);
    const ss::ComponentClass* c = r.find("Recorder");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(r.find<Recorder>(), c);
    // The refused class must leave no entry behind, under its own type either.
    EXPECT_EQ(r.find<Linker>(), nullptr);
    ASSERT_EQ(c->fields.size(), 1u);
    EXPECT_EQ(c->fields[0].name, "label");
    EXPECT_EQ(r.classes().size(), 1u);
}
