// The renderer's CPU side without GL: gathering follows moves, reparenting,
// hiding and material changes while recomputing only what changed; culling;
// the theme table; particles that follow their effect's time.
#include "engine/render/particles.h"
#include "engine/render/render_list.h"
#include "engine/render/gl_renderer.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using ss::vec3;

// Everything a gather needs without a GL context: an engine with the render components registered,
// two materials offered to it as a service, and the list under test. The engine gets the library
// by address, so a Scene has to stay where it was built.
struct Scene {
    ss::Engine engine;
    ss::MaterialLibrary materials;
    ss::RenderList list;
    Scene() {
        ss::register_render_components(engine.registry());
        ss::Material red, glass;
        red.name = "red";
        red.colour = ss::Colour(1, 0, 0, 1);
        glass.name = "glass";
        // The alpha of 0.5 is what puts glass in a blended batch; red is opaque at 1.
        glass.colour = ss::Colour(0.8f, 0.9f, 1.0f, 0.5f);
        materials.add(red);
        materials.add(glass);
        engine.set_service<ss::MaterialLibrary>(&materials);
    }
    // The position is local: with a parent given, the box shows at the parent's place plus this
    // one. It starts out red, so boxes of the same mesh can share a batch.
    ss::ObjectRef box(const char* name, vec3 at, ss::ObjectRef parent = {}, const char* mesh = "cube") {
        ss::ObjectRef o = engine.create_object(name, parent);
        o.set_local_position(at);
        auto m = o.add<ss::MeshRenderer>();
        m->mesh = mesh;
        m->materials = {ss::MaterialRef{"red"}};
        return o;
    }
    // Looks an instance up by its world position, since batches carry matrices and not object
    // names. Elements 12 to 14 of the column-major matrix are its translation. The result points
    // into the list's own batches, so use it before the next gather; null means nothing is drawn
    // there.
    const ss::InstanceData* find(vec3 at) {
        for (auto& b : list.batches())
            for (auto& i : b.instances)
                if (glm::length(vec3(i.model[12], i.model[13], i.model[14]) - at) < 1e-4f) return &i;
        return nullptr;
    }
};

// The recompute counter runs on over gathers, so each check compares it with the value noted after
// the first one.
TEST(RenderList, FollowsMovesAndReparentingRecomputingOnlyWhatChanged) {
    Scene s;
    ss::ObjectRef group = s.engine.create_object("Group");
    for (int i = 0; i < 50; ++i) s.box("tile", vec3(float(i), 0, 0), group);
    ss::ObjectRef lone = s.box("lone", vec3(0, 5, 0));
    s.list.gather(s.engine, nullptr);
    EXPECT_EQ(s.list.instance_count(), 51);
    const uint64_t first = s.list.world_cache().recomputed();
    s.list.gather(s.engine, nullptr);
    EXPECT_EQ(s.list.world_cache().recomputed(), first) << "nothing moved, nothing recomputed";

    group.set_position(vec3(0, 0, 10));  // the parent moves: every child follows
    s.list.gather(s.engine, nullptr);
    EXPECT_NE(s.find(vec3(3, 0, 10)), nullptr);
    // The 51 are the group and its 50 tiles. The lone box is not under the group yet, so its
    // matrix must not be counted; the group has no mesh but still needs a new matrix for its
    // children.
    EXPECT_EQ(s.list.world_cache().recomputed(), first + 51);

    // The local place (0, 5, 0) is kept, so under the group at z 10 the box must show at (0, 5,
    // 10) although its own position was never set again.
    lone.set_parent(group, false);  // keeps its local placement under the moved parent
    s.list.gather(s.engine, nullptr);
    EXPECT_NE(s.find(vec3(0, 5, 10)), nullptr);

    group.set_active(false);
    s.list.gather(s.engine, nullptr);
    EXPECT_EQ(s.list.instance_count(), 0);
    group.set_active(true);
    group.child(7).destroy();
    // The engine gets a frame between the destroy and the gather. Of the 51 boxes, the lone one
    // now among them, 50 are left.
    s.engine.frame(0.016f);
    s.list.gather(s.engine, nullptr);
    EXPECT_EQ(s.list.instance_count(), 50);
}

// Each turn builds a new engine with a single object in it, so anything cached for the first could
// be mistaken for the second's: a stale matrix would give 3 where 7 is expected.
TEST(RenderList, OneListServesEnginesOneAfterAnother) {
    ss::RenderList list;  // as a window's renderer outlives the game it drew
    for (float x : {3.0f, 7.0f}) {
        Scene s;
        s.box("only", vec3(x, 0, 0));
        list.gather(s.engine, nullptr);
        ASSERT_EQ(list.instance_count(), 1);
        EXPECT_FLOAT_EQ(list.batches()[0].instances[0].model[12], x) << "no matrix of the engine before";
    }
}

// Batches are counted after each change: a red cube and a red sphere make two, and two red spheres
// share one.
TEST(RenderList, MaterialAndMeshChangesAreTakenUpAndBlendedDrawsLast) {
    Scene s;
    ss::ObjectRef a = s.box("a", vec3(0));
    s.box("b", vec3(2, 0, 0), {}, "sphere");
    s.list.gather(s.engine, nullptr);
    ASSERT_EQ(s.list.batches().size(), 2u);
    a.get<ss::MeshRenderer>()->set_material({"glass"});
    s.list.gather(s.engine, nullptr);
    ASSERT_EQ(s.list.batches().size(), 2u);
    // The glass cube was created before the red sphere, so its place at the back comes from
    // blending and not from the order of creation.
    EXPECT_TRUE(s.list.batches().back().transparent);
    EXPECT_FLOAT_EQ(s.list.batches().back().instances[0].colour[3], 0.5f);
    a.get<ss::MeshRenderer>()->mesh = "sphere";
    a.get<ss::MeshRenderer>()->set_material({"red"});
    s.list.gather(s.engine, nullptr);
    ASSERT_EQ(s.list.batches().size(), 1u);
    EXPECT_EQ(s.list.batches()[0].instances.size(), 2u);
    // A material redefined in the library is read again.
    ss::Material blue;
    blue.name = "red";
    blue.colour = ss::Colour(0, 0, 1, 1);
    s.materials.add(blue);
    // Neither renderer was touched here: the list has to notice the change in the library itself,
    // under a name it has already looked up.
    s.list.gather(s.engine, nullptr);
    EXPECT_FLOAT_EQ(s.list.batches()[0].instances[0].colour[2], 1.0f);
}

// The first frustum limits what is drawn and the second which casters are listed. Passing the same
// one for both leaves the box at z 20 as the only one in either list.
TEST(RenderList, OnlyWhatTheViewSeesIsDrawnAndTheLightsCastersAreListed) {
    Scene s;
    s.box("seen", vec3(0, 0, 20));
    s.box("behind", vec3(0, 0, -20));
    s.box("far", vec3(0, 0, 5000));
    ss::CameraPose cam;  // at the origin looking +z
    // The aspect is width over height, 540 / 960 = 0.5625, a portrait screen.
    const ss::Frustum view = ss::Frustum::from_matrix(ss::view_projection(cam, 0.5625f));
    s.list.gather(s.engine, &view, &view);
    EXPECT_EQ(s.list.instance_count(), 1);
    EXPECT_NE(s.find(vec3(0, 0, 20)), nullptr);
    EXPECT_EQ(s.list.shadow_batches().size(), 1u);
    const uint64_t sig = s.list.shadow_signature();
    s.list.gather(s.engine, &view, &view);
    EXPECT_EQ(s.list.shadow_signature(), sig) << "unchanged casters keep the shadow map";
    s.engine.find("seen").set_position(vec3(1, 0, 20));
    // The box is still in view after its step of one unit, but a caster that has just moved leaves
    // the kept ones, and that alters their signature.
    s.list.gather(s.engine, &view, &view);
    EXPECT_NE(s.list.shadow_signature(), sig);
}

// Whether a piece casts depends on its height here, as the four boxes share mesh, material and
// footprint.
TEST(RenderList, PiecesLyingFlatOnTheFloorCastNoShadowAndThinCubesDo) {
    Scene s;
    struct Case { const char* name; float height; bool casts; };
    // The middle two pin the limit from both sides: 0.24 casts nothing and 0.25 already does.
    const Case cases[] = {{"mark", 0.02f, false}, {"ring", 0.24f, false}, {"thin cube", 0.25f, true}, {"wall", 3.0f, true}};
    // Each box gets its own depth, 20, 24, 28 and 32, by which the loop below tells them apart in
    // the shadow batches.
    for (int i = 0; i < 4; ++i) s.box(cases[i].name, vec3(0, 0, 20.0f + float(i) * 4.0f)).set_local_scale(vec3(2.0f, cases[i].height, 2.0f));
    ss::CameraPose cam;
    const ss::Frustum view = ss::Frustum::from_matrix(ss::view_projection(cam, 0.5625f));
    s.list.gather(s.engine, &view, &view);
    EXPECT_EQ(s.list.instance_count(), 4) << "all are drawn";
    for (int i = 0; i < 4; ++i) {
        bool casts = false;
        for (const auto& b : s.list.shadow_batches())
            for (const auto& in : b.instances) casts |= std::fabs(in.model[14] - (20.0f + float(i) * 4.0f)) < 1e-4f;
        EXPECT_EQ(casts, cases[i].casts) << cases[i].name;
    }
}

// Casters are split between a kept map, redrawn only when its signature changes, and a live list
// of those that moved lately. One step moves a caster to the live list, and kSettleGathers gathers
// without a move bring it back.
TEST(RenderList, AMovingCasterLeavesTheKeptShadowOnceAndReturnsWhenItSettles) {
    Scene s;
    s.box("wall", vec3(0, 0, 20));
    ss::ObjectRef player = s.box("player", vec3(2, 0, 20));
    s.box("hat", vec3(0, 1, 0), player, "sphere");
    ss::CameraPose cam;
    const ss::Frustum view = ss::Frustum::from_matrix(ss::view_projection(cam, 0.5625f));
    // Instances are summed over the batches because cubes and spheres are batched apart: the three
    // casters here fill only two batches.
    auto count = [](const std::vector<ss::DrawBatch>& batches) {
        size_t n = 0;
        for (const auto& b : batches) n += b.instances.size();
        return n;
    };
    s.list.gather(s.engine, &view, &view);
    EXPECT_EQ(count(s.list.shadow_batches()), 3u) << "what was never moved is kept";
    EXPECT_TRUE(s.list.moving_shadow_batches().empty());
    const uint64_t still = s.list.shadow_signature();
    // The player and its child move every frame: both drawn live, the kept casters unchanged after the first step.
    player.set_position(vec3(2.1f, 0, 20));
    s.list.gather(s.engine, &view, &view);
    const uint64_t without = s.list.shadow_signature();
    // The signature changes once, as the player and its hat leave the kept casters. From then on
    // it must hold, or the kept map would be redrawn on every frame of a move.
    EXPECT_NE(without, still);
    for (int i = 0; i < 5; ++i) {
        player.set_position(vec3(2.2f + 0.2f * float(i), 0, 20));
        s.list.gather(s.engine, &view, &view);
        // The hat counts as moving though only its parent was moved.
        EXPECT_EQ(count(s.list.moving_shadow_batches()), 2u);
        EXPECT_EQ(count(s.list.shadow_batches()), 1u);
        EXPECT_EQ(s.list.shadow_signature(), without) << "a moving caster does not redraw the kept map";
    }
    // The last step put the player at 2.2 + 0.2 * 4 = 3.0, and the hat sits straight above it, so
    // their common bounds are centred on that x.
    EXPECT_NEAR(s.list.moving_bounds().centre.x, 3.0f, 0.01f);
    // Still long enough: back in the kept map.
    for (uint64_t i = 0; i < ss::RenderList::kSettleGathers; ++i) s.list.gather(s.engine, &view, &view);
    EXPECT_TRUE(s.list.moving_shadow_batches().empty());
    EXPECT_EQ(count(s.list.shadow_batches()), 3u);
    // The earlier signature is not expected back either: the player now stands at x 3 and not at
    // 2.
    EXPECT_NE(s.list.shadow_signature(), without);
}

// The kept shadow map is redrawn only where its casters changed: the list
// names those places (where a caster came, went or changed), nothing when
// all stood still.
TEST(RenderList, TheKeptCastersTellWhereTheyChanged) {
    Scene s;
    ss::ObjectRef wall = s.box("wall", vec3(0, 0, 20));
    ss::ObjectRef player = s.box("player", vec3(2, 0, 20));
    ss::CameraPose cam;
    const ss::Frustum view = ss::Frustum::from_matrix(ss::view_projection(cam, 0.5625f));
    // Bounds are matched by their centre, which for these boxes is the object's own position.
    auto near = [](const std::vector<ss::Bounds>& v, vec3 at) {
        return std::any_of(v.begin(), v.end(), [&](const ss::Bounds& b) { return glm::length(b.centre - at) < 0.01f; });
    };
    s.list.gather(s.engine, &view, &view);
    EXPECT_EQ(s.list.kept_changes().size(), 2u) << "the first gather: every caster is new";
    s.list.gather(s.engine, &view, &view);
    // The changes describe the latest gather only; they do not pile up until someone reads them.
    EXPECT_TRUE(s.list.kept_changes().empty()) << "nothing moved";
    // Starting to move takes the player out of the kept casters, where it stood.
    player.set_position(vec3(2.1f, 0, 20));
    s.list.gather(s.engine, &view, &view);
    ASSERT_EQ(s.list.kept_changes().size(), 1u);
    // The place reported is the old one, x 2 and not 2.1, because that is where the kept map still
    // shows the shadow.
    EXPECT_TRUE(near(s.list.kept_changes(), vec3(2, 0, 20)));
    for (int i = 0; i < 5; ++i) {
        player.set_position(vec3(2.2f + 0.2f * float(i), 0, 20));
        s.list.gather(s.engine, &view, &view);
        EXPECT_TRUE(s.list.kept_changes().empty()) << "while it moves the kept casters stay";
    }
    // Settled: back among them, where it stopped.
    std::vector<ss::Bounds> settled;
    // One gather more than settling takes, with the changes of all of them collected: the single
    // entry expected below shows that the return is reported once and not repeated.
    for (uint64_t i = 0; i <= ss::RenderList::kSettleGathers; ++i) {
        s.list.gather(s.engine, &view, &view);
        settled.insert(settled.end(), s.list.kept_changes().begin(), s.list.kept_changes().end());
    }
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_TRUE(near(settled, vec3(3, 0, 20)));
    // Hidden or destroyed: gone from where it was.
    wall.get<ss::MeshRenderer>()->enabled = false;
    // Switching off the renderer is enough; the object itself stays active.
    s.list.gather(s.engine, &view, &view);
    EXPECT_TRUE(near(s.list.kept_changes(), vec3(0, 0, 20)));
    s.engine.destroy(player);
    s.engine.frame(0.02f);
    s.list.gather(s.engine, &view, &view);
    EXPECT_TRUE(near(s.list.kept_changes(), vec3(3, 0, 20)));
    EXPECT_EQ(s.list.kept_changes().size(), 1u);
}

// A name's set is the part before its first slash, and moving a name to another set replaces just
// that part.
TEST(Materials, SetsSwapOneLookForAnotherAndBadEntriesAreReported) {
    ss::MaterialLibrary lib;
    const auto errors = ss::load_materials(lib, std::string(SLIDESTACK_SOURCE_DIR) + "/assets/materials.json");
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_LT(lib.find("default/ice")->colour.a, 1.0f);
    EXPECT_GT(lib.find("default/floor")->tiles, 0.0f);
    // Sets are the names' prefixes; a prefix of a set's name is not a set.
    EXPECT_TRUE(lib.has_set("default"));
    EXPECT_FALSE(lib.has_set("def"));
    EXPECT_FALSE(lib.has_set(""));
    struct Case { const char* name; const char* set; const char* in_night; };
    // Only the first slash counts, so a/b/c becomes night/b/c. Without a slash a name belongs to
    // no set and stays as it is, while /x has an empty set and does take the new one.
    for (const Case& c : {Case{"candy/wall", "candy", "night/wall"}, Case{"a/b/c", "a", "night/b/c"},
                          Case{"plain", "", "plain"}, Case{"/x", "", "night/x"}}) {
        EXPECT_EQ(ss::MaterialLibrary::set_of(c.name), c.set) << c.name;
        EXPECT_EQ(ss::MaterialLibrary::in_set(c.name, "night"), c.in_night) << c.name;
    }

    test_support::TempDir dir("materials");
    // Three entries are bad in different ways: x has a colour of three digits, z has text for a
    // number, and w is no object at all. Only y is well formed.
    std::ofstream(dir.file("bad.json")) << R"({"materials": {"x": {"colour": "#fff"}, "y": {"colour": "#102030"}, "z": {"emission": "lots"}, "w": 3}})";
    ss::MaterialLibrary bad;
    const auto errs = ss::load_materials(bad, dir.file("bad.json"));
    ASSERT_EQ(errs.size(), 3u);
    // The first error is for w although it stands last in the file, so the order of the errors is
    // not the order of writing. Each error names the path of its entry.
    EXPECT_NE(errs[0].find("/materials/w"), std::string::npos) << errs[0];
    EXPECT_NE(bad.find("y"), nullptr) << "the good entries are kept";
}

// The picture depends on the effect's time and not on how often it was gathered, so the test moves
// time on with engine frames alone.
TEST(Particles, PlayingEffectsFlyOutAndEndWithTheirDuration) {
    ss::Engine e;
    ss::register_render_components(e.registry());
    ss::ObjectRef o = e.create_object("Confetti");
    o.set_position(vec3(0, 1, 0));
    auto fx = o.add<ss::ParticleEffect>();
    fx->kind = ss::ParticleKind::Confetti;
    fx->count = 30;
    fx->duration = 1.0f;
    std::vector<ss::ParticleQuad> q;
    ss::gather_particles(e, q);
    EXPECT_TRUE(q.empty()) << "not playing";
    fx->play();
    // Ten frames of 0.02 s bring the effect to 0.2 s, well inside its one second, with all 30
    // pieces in the air.
    e.frames(10, 0.02f);
    ss::gather_particles(e, q);
    ASSERT_EQ(q.size(), 30u);
    float top = 0.0f;
    for (auto& p : q) top = std::max(top, p.centre.y);
    // The effect stands at y 1, so some piece must have risen more than half a unit above it.
    EXPECT_GT(top, 1.5f) << "confetti goes up first";
    std::vector<ss::ParticleQuad> again;
    ss::gather_particles(e, again);
    // No frame runs between the two gathers, so the centres must be exactly equal, without a
    // tolerance.
    EXPECT_EQ(again[3].centre, q[3].centre) << "same time, same picture";
    // Another 1.2 s makes 1.4 s in all, past the duration. The vector still holds the 30 earlier
    // quads, so the next gather must also empty it.
    e.frames(60, 0.02f);
    ss::gather_particles(e, q);
    EXPECT_TRUE(q.empty()) << "over after its duration";
}

}  // namespace
