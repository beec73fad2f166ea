// The camera-side game components: first-frame records of CameraFollow, the
// AnimManager instance, and their layout fields.
#include "engine/layout/layout.h"
#include "engine/render/render_data.h"
#include "game/feedback/cameras.h"

#include <gtest/gtest.h>

namespace {

// A quaternion and its negative describe the same rotation, so the dot product of two equal
// rotations is 1 or -1; the absolute value accepts both.
void expect_same_rotation(ss::quat a, ss::quat b) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f); }

class Components : public ::testing::Test {
protected:
    // The layout below names its components by class, so these classes must be in the registry
    // before build_string runs.
    Components() {
        ss::register_render_components(e.registry());
        ss::register_anim_components(e.registry());
        ss::register_camera_components(e.registry());
        game::register_cameras(e.registry());
    }
    // The instance is static and outlives the fixture. The destructor body runs before the member
    // engine is destroyed, so the reference is dropped while its target still exists.
    ~Components() override { game::AnimManager::instance = {}; }
    ss::Engine e;
};

// One path can serve several fields, because the field's type decides what is taken from the
// object: "Camera" gives a VirtualCamera for firtcameras and an AnimController for animator, while
// "Player" gives the object itself for target. CameraUI also names children that are listed after
// its components.
constexpr const char* kLayout = R"({"objects": [
  {"name": "Player", "position": [1, 2, 3]},
  {"name": "Effects", "components": [{"class": "CameraUI", "Show_Clear": "Effects/Clear",
                                      "phaohoa1": "Effects/Win1", "phaohoa2": "Effects/Win2"}],
   "children": [{"name": "Clear", "components": [{"class": "ParticleEffect"}]},
                {"name": "Win1", "components": [{"class": "ParticleEffect"}]},
                {"name": "Win2", "components": [{"class": "ParticleEffect"}]}]},
  {"name": "Camera", "position": [4, 10, -5],
   "components": [{"class": "VirtualCamera"},
                  {"class": "CameraFollow", "target": "Player", "cam_speed": 12.5, "max_dist_y": 3,
                   "cam_final_rotate_speed": 2, "in_win": true, "game_end": false, "is_victory": true},
                  {"class": "CameraManger", "firtcameras": "Camera", "seccameras": "Camera", "target": "Player"},
                  {"class": "AnimManager", "animator": ["Camera"]},
                  {"class": "AnimController"}]}
]})";

TEST_F(Components, LayoutFieldsAndFirstFrameRecords) {
    ss::layout::build_string(e, kLayout, "cameras.json");
    ss::ObjectRef cam = e.find("Camera");
    auto follow = cam.get<game::CameraFollow>();
    auto ui = e.find("Effects").get<game::CameraUI>();
    auto mgr = cam.get<game::CameraManger>();
    auto am = cam.get<game::AnimManager>();
    ASSERT_TRUE(follow.alive() && ui.alive() && mgr.alive() && am.alive());
    EXPECT_FLOAT_EQ(follow->cam_speed, 12.5f);
    EXPECT_FLOAT_EQ(follow->max_dist_y, 3.0f);
    EXPECT_TRUE(follow->in_win && follow->is_victory && !follow->game_end);
    EXPECT_EQ(ui->Show_Clear, e.find("Effects/Clear").get<ss::ParticleEffect>());
    EXPECT_EQ(ui->phaohoa2, e.find("Effects/Win2").get<ss::ParticleEffect>());
    EXPECT_EQ(mgr->firtcameras, cam.get<ss::VirtualCamera>());
    EXPECT_EQ(mgr->target, e.find("Player"));
    ASSERT_EQ(am->animator.size(), 1u);
    EXPECT_EQ(am->animator[0], cam.get<ss::AnimController>());

    EXPECT_TRUE(game::AnimManager::instance.empty());  // set on the first frame, not on creation
    e.frame(0.02f);
    EXPECT_EQ(game::AnimManager::instance, am);

    // p = (4, 10, -5), t = (1, 2, 3): p - t = (3, 8, -8) with x replaced by p.x.
    EXPECT_EQ(follow->get_ofsset(), ss::vec3(4, 8, -8));
    // Here x is a fixed 22 instead of the camera's own x, and y and z are shifted from p - t,
    // which gives (22, -26, 81). The third offset keeps x at 4 and gives (4, 2, -40).
    EXPECT_EQ(follow->get_ofsset2(), ss::vec3(22, 8 - 34, -8 + 89));
    EXPECT_EQ(follow->get_ofsset3(), ss::vec3(4, 8 - 6, -8 - 32));
    expect_same_rotation(follow->get_rotateCam(), ss::quat_from_euler({42, -8, 0}));
    expect_same_rotation(follow->get_rotateCam2(), ss::quat_from_euler({45.3f, -126.4f, 0}));
    expect_same_rotation(follow->get_rotateCam3(), ss::quat_from_euler({50, 0, 0}));
    // A camera looking down at 50 degrees.
    const ss::vec3 fwd = follow->get_rotateCam3() * ss::vec3(0, 0, 1);
    // Forward is +z, and a positive turn about x tips it downwards, so y is -sin(50°), about
    // -0.766.
    EXPECT_NEAR(fwd.y, -std::sin(glm::radians(50.0f)), 1e-5f);
}

TEST_F(Components, CameraFollowWithoutATargetEndsItsFirstFrameAtTheBoundary) {
    auto follow = e.create_object("Camera").add<game::CameraFollow>();
    const uint64_t before = e.errors_caught();
    e.frame(0.02f);
    // The engine catches the error and the frame goes on. Counting from the value before the frame
    // keeps the check independent of errors raised earlier.
    EXPECT_EQ(e.errors_caught(), before + 1);
    // The error comes before the first offset is recorded, so it still has its zero value.
    EXPECT_EQ(follow->get_ofsset(), ss::vec3(0));
    e.frame(0.02f);  // the first frame is not repeated
    // A failed first-frame hook still counts as run; were it retried, the count would grow with
    // each frame.
    EXPECT_EQ(e.errors_caught(), before + 1);
}

}  // namespace
