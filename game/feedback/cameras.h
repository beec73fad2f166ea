// The camera-side components of the level scene.
//
//   CameraUI      holds the three particle effects that the player takes over
//                 (clearing effect, two win effects); no behaviour.
//   CamraChange   static registry of virtual cameras; SwitchCamera makes one
//                 the active camera by priority (10 for it, 0 for the other
//                 registered cameras). The camera brain then makes it live.
//   CameraManger  holder of two virtual cameras and one object; no behaviour.
//   AnimManager   holder of animation controllers; sets `instance` on its
//                 first frame.
//   CameraFollow  records offsets to its target and three fixed rotations on
//                 its first frame; no per-frame behaviour (the virtual
//                 cameras do the following).
#pragma once

#include "engine/anim/anim_controller.h"
#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"

#include <vector>

namespace game {

class CameraUI : public ss::Component {
public:
    ss::Ref<ss::ParticleEffect> Show_Clear;
    ss::Ref<ss::ParticleEffect> phaohoa1;
    ss::Ref<ss::ParticleEffect> phaohoa2;
};

class CamraChange {
public:
    // Registered cameras in registration order (a camera registered twice stands there twice).
    static inline std::vector<ss::Ref<ss::VirtualCamera>> cameras;
    // The camera last passed to SwitchCamera; empty until then.
    static inline ss::Ref<ss::VirtualCamera> activeCamera;

    static void Register(ss::Ref<ss::VirtualCamera> camera);
    // Removes the first occurrence; nothing when absent.
    static void unRegister(ss::Ref<ss::VirtualCamera> camera);
    static bool IsActiveCamera(ss::Ref<ss::VirtualCamera> camera);
    // The camera gets priority 10 and becomes activeCamera; every other
    // registered camera whose priority is not 0 drops to 0. Entries whose
    // camera is gone (an earlier scene's) are passed over.
    static void SwitchCamera(ss::Ref<ss::VirtualCamera> camera);
};

class CameraManger : public ss::Component {
public:
    ss::Ref<ss::VirtualCamera> firtcameras;
    ss::Ref<ss::VirtualCamera> seccameras;
    ss::ObjectRef target;
};

class AnimManager : public ss::Component {
public:
    static inline ss::Ref<AnimManager> instance;
    std::vector<ss::Ref<ss::AnimController>> animator;

    void on_first_frame() override { instance = this; }
};

class CameraFollow : public ss::Component {
public:
    ss::ObjectRef target;
    float cam_speed = 10.0f;
    float max_dist_y = 0.0f;
    float cam_final_rotate_speed = 0.0f;
    bool in_win = false;
    bool game_end = false;
    bool is_victory = false;

    void on_first_frame() override;

    // The first-frame records (read-only outside).
    ss::vec3 get_ofsset() const { return ofsset; }
    ss::vec3 get_ofsset2() const { return ofsset2; }
    ss::vec3 get_ofsset3() const { return ofsset3; }
    ss::quat get_rotateCam() const { return rotateCam; }
    ss::quat get_rotateCam2() const { return rotateCam2; }
    ss::quat get_rotateCam3() const { return rotateCam3; }

private:
    ss::vec3 ofsset{0.0f};
    ss::vec3 ofsset2{0.0f};
    ss::vec3 ofsset3{0.0f};
    ss::quat rotateCam = ss::kIdentity;
    ss::quat rotateCam2 = ss::kIdentity;
    ss::quat rotateCam3 = ss::kIdentity;
};

// Registers CameraUI, CameraManger, AnimManager and CameraFollow.
void register_cameras(ss::Registry& r);

}  // namespace game
