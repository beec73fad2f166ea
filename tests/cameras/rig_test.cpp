// The camera brain: live camera by priority, blends, the state-driven rig
// following its controller, and follow / look-at cameras.
#include "engine/anim/anim_controller.h"
#include "engine/layout/layout.h"
#include "engine/render/camera_rig.h"

#include <gtest/gtest.h>

namespace {

using ss::vec3;

void expect_near(vec3 a, vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class Rig : public ::testing::Test {
protected:
    Rig() {
        ss::register_anim_components(e.registry());
        ss::register_camera_components(e.registry());
    }
    ss::Ref<ss::VirtualCamera> camera(const char* name, vec3 at, int priority, float fov = 60.0f, ss::ObjectRef parent = {}) {
        ss::ObjectRef o = e.create_object(name, parent);
        o.set_position(at);
        auto c = o.add<ss::VirtualCamera>();
        c->priority = priority;
        c->field_of_view = fov;
        return c;
    }
    ss::Engine e;
    ss::AnimSystem anim{e};
    ss::CameraBrain brain{e};
};

TEST_F(Rig, TheLiveCameraFollowsPrioritiesAndBlendsOverTheSetTime) {
    brain.blend = 1.0f;
    auto a = camera("a", {0, 0, 0}, 10, 40.0f);
    auto b = camera("b", {10, 0, 0}, 5, 80.0f);
    EXPECT_FALSE(brain.has_pose());
    e.frame(0.25f);
    ASSERT_TRUE(brain.has_pose());
    EXPECT_EQ(brain.live(), a);
    expect_near(brain.pose().position, {0, 0, 0});  // the first live camera: a cut
    EXPECT_FALSE(brain.blending());

    b->priority = 20;
    e.frame(0.25f);  // the switch frame starts where the view was
    EXPECT_EQ(brain.live(), b);
    EXPECT_TRUE(brain.blending());
    expect_near(brain.pose().position, {0, 0, 0});
    e.frames(2, 0.25f);  // half way: an ease in and out is at 0.5 there
    expect_near(brain.pose().position, {5, 0, 0});
    EXPECT_NEAR(brain.pose().field_of_view, 60.0f, 1e-3f);
    e.frames(2, 0.25f);
    expect_near(brain.pose().position, {10, 0, 0});
    EXPECT_FLOAT_EQ(brain.pose().field_of_view, 80.0f);
    EXPECT_FALSE(brain.blending());

    // Equal priorities keep the live camera; a switched-off or hidden camera leaves the choice.
    a->priority = 20;
    e.frame(0.25f);
    EXPECT_EQ(brain.live(), b);
    b->enabled = false;
    e.frame(0.25f);
    EXPECT_EQ(brain.live(), a);
    b->enabled = true;
    a.object().set_active(false);
    e.frame(0.25f);
    EXPECT_EQ(brain.live(), b);
    // With no camera left the last pose stays.
    b.object().destroy();
    e.frames(8, 0.25f);
    EXPECT_TRUE(brain.live().empty());
    ASSERT_TRUE(brain.has_pose());
    expect_near(brain.pose().position, {10, 0, 0});
}

// The rig as a layout describes it: a controller with the trigger "move" and
// a state-driven camera whose instructions name its two child cameras.
constexpr const char* kRigLayout = R"({"objects": [
  {"name": "Target", "position": [0, 0, 0]},
  {"name": "Rig", "components": [
     {"class": "AnimController",
      "parameters": [{"name": "move", "kind": "trigger"}],
      "states": ["follow", "finish"],
      "transitions": [{"from": "follow", "to": "finish", "conditions": [{"parameter": "move"}]}]},
     {"class": "StateDrivenCamera", "priority": 10, "blend": 0.5,
      "instructions": [{"state": "follow", "camera": "Rig/Follow"}, {"state": "finish", "camera": "Rig/Finish"}]}],
   "children": [
     {"name": "Follow", "components": [{"class": "VirtualCamera", "priority": 1, "follow": "Target", "look_at": "Target",
                                        "offset": [0, 6, -8], "field_of_view": 50}]},
     {"name": "Finish", "components": [{"class": "VirtualCamera", "priority": 99, "follow": "Target", "look_at": "Target",
                                        "offset": [12, 20, 0], "field_of_view": 70}]}]},
  {"name": "Overview", "position": [100, 100, 100], "components": [{"class": "VirtualCamera", "priority": 5}]}
]})";

TEST_F(Rig, TheStateDrivenChildFollowsTheTrigger) {
    ss::layout::build_string(e, kRigLayout, "rig.json");
    ss::ObjectRef rig_obj = e.find("Rig");
    ASSERT_TRUE(rig_obj.alive());
    auto rig = rig_obj.get<ss::StateDrivenCamera>();
    auto ctl = rig_obj.get<ss::AnimController>();
    auto follow = e.find("Rig/Follow").get<ss::VirtualCamera>();
    auto finish = e.find("Rig/Finish").get<ss::VirtualCamera>();
    ASSERT_TRUE(rig.alive() && ctl.alive() && follow.alive() && finish.alive());

    e.frame(0.1f);
    EXPECT_EQ(brain.live(), rig);  // the children do not compete with the overview
    EXPECT_EQ(rig->live_child(), follow);  // the state picks it, not its priority
    expect_near(brain.pose().position, {0, 6, -8});
    EXPECT_FLOAT_EQ(brain.pose().field_of_view, 50.0f);

    ctl->set_trigger("move");
    e.frame(0.1f);
    EXPECT_EQ(ctl->state(), "finish");
    EXPECT_FALSE(ctl->get_trigger("move"));  // consumed by the transition
    EXPECT_EQ(rig->live_child(), finish);
    EXPECT_TRUE(rig->blending());
    e.frames(5, 0.1f);
    EXPECT_FALSE(rig->blending());
    expect_near(brain.pose().position, {12, 20, 0});
    EXPECT_FLOAT_EQ(brain.pose().field_of_view, 70.0f);
    // Looking at the target from the finish view.
    expect_near(brain.pose().forward(), glm::normalize(vec3(-12, -20, 0)));
}

TEST_F(Rig, AFollowCameraKeepsItsOffsetToAMovingTarget) {
    ss::ObjectRef target = e.create_object("Target");
    auto cam = camera("cam", {50, 50, 50}, 10);
    cam->follow = target;
    cam->look_at = target;
    cam->offset = {0, 5, -10};
    for (int i = 0; i < 10; ++i) {
        target.set_position({0.7f * i, 0.0f, 1.3f * i});
        e.frame(0.05f);
        expect_near(cam.object().position(), target.position() + vec3(0, 5, -10));
        expect_near(brain.pose().position, target.position() + vec3(0, 5, -10));
        expect_near(brain.pose().forward(), glm::normalize(vec3(0, -5, 10)));
    }

    // With damping it trails a moving target and settles on the offset once the target stops.
    cam->damping = {0.2f, 0.2f, 0.2f};
    cam->look_damping = 0.2f;
    const vec3 stop{20, 0, 20};
    target.set_position(stop);
    e.frame(0.05f);
    EXPECT_GT(glm::distance(cam.object().position(), stop + vec3(0, 5, -10)), 1.0f);
    e.frames(60, 0.05f);
    expect_near(cam.object().position(), stop + vec3(0, 5, -10), 1e-3f);
    expect_near(brain.pose().forward(), glm::normalize(vec3(0, -5, 10)), 1e-3f);

    // A new target is taken up at once, damping or not.
    ss::ObjectRef other = e.create_object("Other");
    other.set_position({-30, 0, 0});
    cam->follow = other;
    e.frame(0.05f);
    expect_near(cam.object().position(), vec3(-30, 5, -10));
    // A destroyed target leaves the camera where it is.
    other.destroy();
    e.frames(3, 0.05f);
    expect_near(cam.object().position(), vec3(-30, 5, -10));
}

}  // namespace
