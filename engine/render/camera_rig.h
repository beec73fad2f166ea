// The camera rig: virtual cameras, state-driven cameras and the camera brain
// that turns them into the one camera pose the renderer draws from.
//
//   VirtualCamera      a lens (field of view, clip planes) on its object. With
//                      a `follow` target it moves to the target's position +
//                      `offset` (world axes), with per-axis `damping`; with a
//                      `look_at` target it turns its +z towards the target
//                      (`look_damping`). It writes the result into its own
//                      object's transform; without targets the object's
//                      transform is the pose. Targets can change at any time;
//                      a new follow or look-at target is taken up at once,
//                      without damping.
//   StateDrivenCamera  picks its live child camera by the state of the
//                      AnimController on its own object: the first of its
//                      `instructions` whose `state` is the current state
//                      (and whose camera is active); otherwise its
//                      highest-priority active child. A change of child
//                      blends over `blend` seconds. Its cameras are the
//                      VirtualCameras on its child objects; they do not
//                      compete with the top-level cameras.
//   CameraBrain        a System (late phase): updates every camera, takes as
//                      live the active top-level camera of highest `priority`
//                      (a tie keeps the camera that is live; else the one
//                      tracked first), and blends from the previous output
//                      to a newly live camera over `blend` seconds with an
//                      ease in and out. pose() is the frame's resolved pose.
//                      shake(amplitude, seconds) swings the drawn pose
//                      to and fro across the view for a moment (a jolt);
//                      the cameras themselves and their blends never see it.
//
// Damping values are time constants in seconds: each frame a camera covers
// 1 - exp(-dt / damping) of the way to where it should be; 0 means at once.
// A camera's +z is its view direction, +y its up.
#pragma once

#include "engine/core/engine.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ss {

struct CameraPose {
    vec3 position{0.0f};
    quat rotation = kIdentity;
    float field_of_view = 60.0f;  // vertical, degrees
    float near_clip = 0.1f;
    float far_clip = 1000.0f;
    vec3 forward() const { return rotation * vec3(0.0f, 0.0f, 1.0f); }
};

// a at w = 0, b at w = 1: positions and lens values interpolated, rotations slerped.
CameraPose mix_poses(const CameraPose& a, const CameraPose& b, float w);
// Rotation whose +z points along `direction` with +y as near to up as it can be.
quat look_rotation(vec3 direction);

// Output that follows one live source and blends when the source changes.
class CameraBlend {
public:
    // Feeds the live source (by handle) and its pose; a different source
    // than last time starts a blend of `seconds` from the last output (a
    // cut when seconds <= 0 or on the first call). Returns the output.
    const CameraPose& step(Handle live, const CameraPose& live_pose, float dt, float seconds);
    const CameraPose& output() const { return out_; }
    bool has_output() const { return has_output_; }
    Handle live() const { return live_; }
    bool blending() const { return elapsed_ < duration_; }
    // 0..1 through the running blend; 1 when none runs.
    float progress() const { return duration_ > 0.0f ? std::min(elapsed_ / duration_, 1.0f) : 1.0f; }

private:
    Handle live_;
    CameraPose from_, out_;
    float elapsed_ = 0.0f, duration_ = 0.0f;
    bool has_output_ = false;
};

// What the brain chooses between: a priority and a pose.
class CameraBase : public Component {
public:
    int priority = 10;

    // The pose after the camera's last update; meaningful when has_pose().
    const CameraPose& pose() const { return pose_; }
    bool has_pose() const { return has_pose_; }
    // Brings pose() up to date for a frame of dt seconds.
    virtual void update_camera(float dt) = 0;
    // State-driven cameras update after the virtual cameras they choose from.
    virtual bool is_rig() const { return false; }

    void on_create() override;
    void on_destroy() override;

protected:
    CameraPose pose_;
    bool has_pose_ = false;
};

class VirtualCamera : public CameraBase {
public:
    ObjectRef follow;
    ObjectRef look_at;
    vec3 offset{0.0f, 0.0f, -10.0f};  // camera position - follow target position, world axes
    vec3 damping{0.0f};               // seconds, per world axis
    float look_damping = 0.0f;        // seconds
    float field_of_view = 60.0f;      // vertical, degrees
    float near_clip = 0.1f;
    float far_clip = 1000.0f;

    void update_camera(float dt) override;

private:
    Handle last_follow_, last_look_;
    bool placed_ = false;
};

struct CameraInstruction {
    std::string state;          // AnimController state name
    Ref<VirtualCamera> camera;  // shown while in that state
};

class StateDrivenCamera : public CameraBase {
public:
    std::vector<CameraInstruction> instructions;
    float blend = 1.0f;  // seconds between child cameras

    // The child camera live after the last update; empty when none.
    Ref<VirtualCamera> live_child() const { return Ref<VirtualCamera>::from_handle(live_); }
    bool blending() const { return blend_.blending(); }

    void update_camera(float dt) override;
    bool is_rig() const override { return true; }

private:
    Ref<VirtualCamera> choose() const;
    CameraBlend blend_;
    Handle live_;
};

// Resolves the frame's camera pose in the late phase. Sets itself as the
// engine's CameraBrain service and adds itself to the engine's systems;
// cameras made later find it, those that exist already are picked up here.
class CameraBrain : public System {
public:
    explicit CameraBrain(Engine& e);
    ~CameraBrain() override;
    CameraBrain(const CameraBrain&) = delete;
    CameraBrain& operator=(const CameraBrain&) = delete;

    float blend = 1.0f;  // seconds from one live camera to the next

    // The resolved pose of the last late phase, shaken while a shake runs;
    // meaningful when has_pose(). steady_pose(): the same without the shake.
    const CameraPose& pose() const { return drawn_; }
    const CameraPose& steady_pose() const { return blend_.output(); }
    bool has_pose() const { return blend_.has_output(); }

    // Shakes the drawn pose: it swings across the view (right and up) by up
    // to `amplitude` world units, fading out over `seconds` of frame time. A
    // new shake replaces one that runs.
    void shake(float amplitude, float seconds);
    bool shaking() const { return shake_left_ > 0.0f; }
    // The live top-level camera of the last late phase (empty when none).
    Ref<CameraBase> live() const { return Ref<CameraBase>::from_handle(live_); }
    bool blending() const { return blend_.blending(); }

    void track(CameraBase& c);
    void untrack(CameraBase& c);
    void late(Engine& e, float dt) override;

private:
    Engine& engine_;
    std::vector<Ref<CameraBase>> cameras_;
    CameraBlend blend_;
    Handle live_;
    CameraPose drawn_;
    float shake_amplitude_ = 0.0f, shake_seconds_ = 0.0f, shake_left_ = 0.0f;
};

// Registers VirtualCamera and StateDrivenCamera with their layout fields.
void register_camera_components(Registry& r);

}  // namespace ss
