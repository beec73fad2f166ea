// CamraChange: the static registry that makes one virtual camera active by
// priority, and the brain making that camera live.
#include "engine/render/camera_rig.h"
#include "game/feedback/cameras.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using game::CamraChange;

// CamraChange keeps its registry and active camera in statics, which outlive the engine of a
// single test. They are cleared before each test so nothing carries over, and again in TearDown,
// which runs while the member engine still exists, so no reference to its cameras is left behind.
class CamraChangeTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        CamraChange::cameras.clear();
        CamraChange::activeCamera = {};
    }
    // The camera is not registered here: each test decides which cameras CamraChange knows about,
    // and in what order.
    ss::Ref<ss::VirtualCamera> camera(const std::string& name, int priority) {
        ss::Ref<ss::VirtualCamera> c = e.create_object(name).add<ss::VirtualCamera>();
        c->priority = priority;
        return c;
    }
    ss::Engine e;
};

TEST_F(CamraChangeTest, SwitchCameraCases) {
    struct Case {
        const char* name;
        std::map<char, int> priorities;  // cameras a.. with their priorities before
        std::string registered;          // registration order; '*' is a camera of an earlier scene, now gone
        char target;
        std::map<char, int> expected;
    };
    // The target ends at 10 whether or not it is registered, the other registered cameras drop to
    // 0, and cameras outside the registry keep their value. In the first row a goes from 3 to 10,
    // b from 10 to 0, and c stays at 0; in the fourth, d is not registered and keeps its 10.
    const Case cases[] = {
        {"the registered one wins, others drop", {{'a', 3}, {'b', 10}, {'c', 0}}, "abc", 'a', {{'a', 10}, {'b', 0}, {'c', 0}}},
        {"empty registry", {{'a', 3}, {'b', 7}}, "", 'a', {{'a', 10}, {'b', 7}}},
        {"unregistered target", {{'a', 3}, {'b', 10}, {'c', 5}}, "bc", 'a', {{'a', 10}, {'b', 0}, {'c', 0}}},
        {"unregistered others keep theirs", {{'a', 3}, {'b', 10}, {'d', 10}}, "ab", 'a', {{'a', 10}, {'b', 0}, {'d', 10}}},
        {"registered twice", {{'a', 0}, {'b', 10}}, "aba", 'a', {{'a', 10}, {'b', 0}}},
        {"negative priorities drop to 0 too", {{'a', 1}, {'b', -4}}, "ab", 'a', {{'a', 10}, {'b', 0}}},
        {"a gone camera is passed over", {{'a', 1}, {'b', 10}}, "*ab", 'a', {{'a', 10}, {'b', 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one engine and one static registry, so entries left by the previous row
        // would upset the size check at the end.
        reset();
        std::map<char, ss::Ref<ss::VirtualCamera>> cams;
        for (auto [id, p] : c.priorities) cams[id] = camera(std::string(1, id), p);
        for (char id : c.registered) {
            if (id == '*') {
                // The reference stays in the registry after its object is gone, so with "*ab" the
                // switch meets a dead entry first and must still reach a and b behind it.
                ss::Ref<ss::VirtualCamera> gone = camera("gone", 10);
                CamraChange::Register(gone);
                e.destroy(gone.object());
                e.frame(0.0f);  // destroyed at the end of the frame
                ASSERT_FALSE(gone.alive());
            } else {
                CamraChange::Register(cams[id]);
            }
        }
        CamraChange::SwitchCamera(cams[c.target]);
        for (auto [id, p] : c.expected) EXPECT_EQ(cams[id]->priority, p) << "camera " << id;
        EXPECT_TRUE(CamraChange::IsActiveCamera(cams[c.target]));
        for (auto& [id, cam] : cams) {
            if (id != c.target) {
                EXPECT_FALSE(CamraChange::IsActiveCamera(cam)) << "camera " << id;
            }
        }
        // Switching leaves the registry as it was: "aba" still has 3 entries, "*ab" keeps its dead
        // one, and an unregistered target is not added.
        EXPECT_EQ(CamraChange::cameras.size(), c.registered.size());
    }
}

TEST_F(CamraChangeTest, UnRegisterRemovesTheFirstOccurrenceOnly) {
    auto a = camera("a", 1), b = camera("b", 2), never = camera("never", 3);
    for (auto& c : {a, b, a}) CamraChange::Register(c);
    CamraChange::unRegister(never);
    EXPECT_EQ(CamraChange::cameras, (std::vector<ss::Ref<ss::VirtualCamera>>{a, b, a}));
    CamraChange::unRegister(a);
    EXPECT_EQ(CamraChange::cameras, (std::vector<ss::Ref<ss::VirtualCamera>>{b, a}));
    EXPECT_FALSE(CamraChange::IsActiveCamera(a));  // nothing switched yet
}

TEST_F(CamraChangeTest, SwitchingAMissingCameraEndsTheCallAtTheBoundary) {
    auto b = camera("b", 10);
    CamraChange::Register(b);
    // The guard turns the failure inside the call into a false result. The failure comes before
    // anything is written, so b keeps its 10 and no camera becomes active.
    const bool finished = e.guard("test", "switch", [] { CamraChange::SwitchCamera({}); });
    EXPECT_FALSE(finished);
    EXPECT_EQ(b->priority, 10);
    EXPECT_TRUE(CamraChange::activeCamera.empty());
}

TEST_F(CamraChangeTest, TheBrainMakesTheSwitchedCameraLive) {
    ss::CameraBrain brain(e);
    // Without a blend a switch is a cut, so a single frame is enough for the pose to match the new
    // camera exactly.
    brain.blend = 0.0f;
    auto a = camera("a", 10), b = camera("b", 10);
    a.object().set_position({1, 2, 3});
    b.object().set_position({-4, 5, 6});
    CamraChange::Register(a);
    CamraChange::Register(b);
    e.frame(0.1f);
    EXPECT_EQ(brain.live(), a);  // a tie: the first one
    // The switch reaches the brain through priorities alone, here a at 0 and b at 10. The brain
    // picks its camera during a frame, so one has to run before live() is read.
    CamraChange::SwitchCamera(b);
    e.frame(0.1f);
    EXPECT_EQ(brain.live(), b);
    EXPECT_EQ(brain.pose().position, ss::vec3(-4, 5, 6));
    CamraChange::SwitchCamera(a);
    e.frame(0.1f);
    EXPECT_EQ(brain.live(), a);
}

}  // namespace
