/*
 * Each frame, late() updates the cameras, chooses one and produces the pose to draw. Cameras whose
 * is_rig() is false are updated first, so a rig reads poses already made this frame. The brain
 * then takes the highest-priority camera that is not a direct child of a StateDrivenCamera, and
 * steps a CameraBlend towards it. A StateDrivenCamera uses a CameraBlend of its own in the same
 * way among the cameras it chooses from. Shake is added last, to the drawn pose alone.
 */
#include "engine/render/camera_rig.h"

#include "engine/anim/anim_controller.h"

#include <cmath>

namespace ss {

namespace {

// Share of the way to cover this frame for a damping time constant.
float follow_share(float damping, float dt) {
    // No damping means the whole way is covered at once; this also avoids dividing by zero below.
    if (damping <= 0.0f) return 1.0f;
    // The exponential makes the motion independent of the frame rate. With a damping of 0.5, one
    // step of 0.5 s leaves e^-1, about 37%, of the distance, and two steps of 0.25 s leave e^-0.5
    // each, which multiplies to the same.
    return 1.0f - std::exp(-std::max(dt, 0.0f) / damping);
}

bool managed_by_rig(const CameraBase& c) {
    ObjectRef parent = c.object().parent();
    return parent.alive() && !parent.get<StateDrivenCamera>().empty();
}

}  // namespace

CameraPose mix_poses(const CameraPose& a, const CameraPose& b, float w) {
    w = std::clamp(w, 0.0f, 1.0f);
    CameraPose p;
    p.position = glm::mix(a.position, b.position, w);
    p.rotation = glm::normalize(glm::slerp(a.rotation, b.rotation, w));
    p.field_of_view = a.field_of_view + (b.field_of_view - a.field_of_view) * w;
    p.near_clip = a.near_clip + (b.near_clip - a.near_clip) * w;
    p.far_clip = a.far_clip + (b.far_clip - a.far_clip) * w;
    return p;
}

quat look_rotation(vec3 direction) {
    const float len = glm::length(direction);
    // A direction this short cannot be normalised reliably, so the view stays unrotated.
    if (len < 1e-6f) return kIdentity;
    const vec3 d = direction / len;
    // Straight up or down: any heading will do; keep +y of the view towards +z.
    const vec3 up = std::abs(d.y) > 0.9999f ? vec3(0.0f, 0.0f, d.y > 0.0f ? -1.0f : 1.0f) : vec3(0.0f, 1.0f, 0.0f);
    return glm::normalize(glm::quatLookAtLH(d, up));
}

// ---- CameraBlend ------------------------------------------------------------------

const CameraPose& CameraBlend::step(Handle live, const CameraPose& live_pose, float dt, float seconds) {
    // A new live camera starts a blend, or a cut when there is no earlier output or no blend time.
    // With elapsed_ at zero, the first frame of a blend repeats the old output, and movement
    // starts on the next step.
    if (!has_output_ || live != live_) {
        if (has_output_ && seconds > 0.0f) {
            // The blend starts from the last output, not from the old camera's pose, so a switch
            // in the middle of a blend does not jump.
            from_ = out_;
            duration_ = seconds;
        } else {
            duration_ = 0.0f;
        }
        elapsed_ = 0.0f;
        live_ = live;
    } else if (elapsed_ < duration_) {
        elapsed_ += std::max(dt, 0.0f);
    }
    if (elapsed_ < duration_) {
        float w = elapsed_ / duration_;
        // A quarter of the way through the time, w is 0.25 and becomes 0.0625 * 2.5, about 0.16;
        // halfway it stays 0.5.
        w = w * w * (3.0f - 2.0f * w);  // ease in and out
        // The live pose is passed in anew each step, so the blend homes in on a camera that is
        // itself moving.
        out_ = mix_poses(from_, live_pose, w);
    } else {
        out_ = live_pose;
    }
    has_output_ = true;
    return out_;
}

// ---- cameras ----------------------------------------------------------------------

void CameraBase::on_create() {
    if (auto* brain = engine().service<CameraBrain>()) brain->track(*this);
}

void CameraBase::on_destroy() {
    if (auto* brain = engine().service<CameraBrain>()) brain->untrack(*this);
}

void VirtualCamera::update_camera(float dt) {
    const ObjectRef self = object();
    vec3 pos = self.position();
    if (follow.alive()) {
        const vec3 want = follow.position() + offset;
        // The first placement and a change of target snap into position; damping applies only
        // while the same target is followed.
        if (!placed_ || follow.handle() != last_follow_) {
            pos = want;
        } else {
            // Each axis has its own damping, so height can lag more than sideways movement, for
            // example. The offset is added along world axes and does not turn with the target.
            for (int i = 0; i < 3; ++i) pos[i] += (want[i] - pos[i]) * follow_share(damping[i], dt);
        }
        self.set_position(pos);
    }
    last_follow_ = follow.handle();

    quat rot = self.rotation();
    if (look_at.alive()) {
        // The aim is taken from the position just computed, so following and looking agree within
        // the frame.
        const vec3 dir = look_at.position() - pos;
        // With the target practically at the camera there is no direction to aim in, and the
        // current rotation is kept.
        if (glm::length(dir) > 1e-5f) {
            const quat want = look_rotation(dir);
            if (!placed_ || look_at.handle() != last_look_) rot = want;
            else rot = glm::normalize(glm::slerp(rot, want, follow_share(look_damping, dt)));
            self.set_rotation(rot);
        }
    }
    last_look_ = look_at.handle();

    pose_ = {pos, rot, field_of_view, near_clip, far_clip};
    has_pose_ = true;
    placed_ = true;
}

// The first instruction that names the current state and has a usable camera wins. Without one, or
// without a controller, the choice falls to the direct child with the highest priority. A camera
// without a pose yet is passed over in both searches, as blending to it would have no valid goal.
Ref<VirtualCamera> StateDrivenCamera::choose() const {
    const Ref<AnimController> ctl = get<AnimController>();
    if (ctl.alive()) {
        const std::string& state = ctl->state();
        for (const CameraInstruction& in : instructions)
            if (in.state == state && in.camera.alive() && in.camera->is_active_and_enabled() && in.camera->has_pose())
                return in.camera;
    }
    const ObjectRef self = object();
    Ref<VirtualCamera> best;
    for (int i = 0, n = self.child_count(); i < n; ++i) {
        const Ref<VirtualCamera> c = self.child(i).get<VirtualCamera>();
        if (!c.alive() || !c->is_active_and_enabled() || !c->has_pose()) continue;
        // Only a strictly higher priority replaces the choice, so the earlier child wins a tie.
        if (best.empty() || c->priority > best->priority) best = c;
    }
    return best;
}

void StateDrivenCamera::update_camera(float dt) {
    const Ref<VirtualCamera> child = choose();
    live_ = child.handle();
    if (child.empty()) return;  // keeps the last pose, if any
    pose_ = blend_.step(child.handle(), child->pose(), dt, blend);
    has_pose_ = true;
}

// ---- CameraBrain ------------------------------------------------------------------

CameraBrain::CameraBrain(Engine& e) : engine_(e) {
    engine_.set_service<CameraBrain>(this);
    engine_.add_system(this);
    // Cameras created before the brain found no service to register with, so they are collected
    // here; track() ignores one it already holds.
    for (const Ref<CameraBase>& c : engine_.find_components<CameraBase>()) track(*c);
}

CameraBrain::~CameraBrain() {
    engine_.remove_system(this);
    // The service is cleared only if it is still this brain, so one registered since then stays in
    // place.
    if (engine_.service<CameraBrain>() == this) engine_.set_service<CameraBrain>(nullptr);
}

void CameraBrain::track(CameraBase& c) {
    Ref<CameraBase> r(&c);
    if (std::find(cameras_.begin(), cameras_.end(), r) == cameras_.end()) cameras_.push_back(r);
}

void CameraBrain::untrack(CameraBase& c) {
    Ref<CameraBase> r(&c);
    std::erase(cameras_, r);
}

void CameraBrain::late(Engine& e, float dt) {
    std::erase_if(cameras_, [](const Ref<CameraBase>& r) { return !r.alive(); });
    // Copy: a camera hook may create or destroy cameras.
    const std::vector<Ref<CameraBase>> cams = cameras_;
    for (bool rigs : {false, true})
        for (const Ref<CameraBase>& r : cams) {
            // The copied list can hold a camera that an earlier hook in this loop destroyed, so
            // each one is checked again before use.
            if (!r.alive()) continue;
            CameraBase* c = r.get();
            if (c->is_rig() != rigs || !c->is_active_and_enabled()) continue;
            e.guard(c->class_name(), "update_camera", [&] { c->update_camera(dt); });
        }

    CameraBase* best = nullptr;
    const Handle current = live_;
    for (const Ref<CameraBase>& r : cams) {
        if (!r.alive()) continue;
        CameraBase* c = r.get();
        if (!c->is_active_and_enabled() || !c->has_pose() || managed_by_rig(*c)) continue;
        // On equal priority the camera that is already live wins, which keeps the view from
        // switching between equals; otherwise the first one tracked stays.
        if (!best || c->priority > best->priority || (c->priority == best->priority && c->handle() == current))
            best = c;
    }
    live_ = best ? best->handle() : Handle{};
    // With no usable camera the blend is not stepped, and its last output goes on being drawn.
    if (best) blend_.step(best->handle(), best->pose(), dt, blend);

    // The shake moves this copy, so its displacement never enters the blend or a later frame's
    // starting pose.
    drawn_ = blend_.output();
    if (shake_left_ > 0.0f) {
        shake_left_ = std::max(shake_left_ - dt, 0.0f);
        // Two incommensurate swings that die away: a jolt, not a wobble.
        const float t = shake_seconds_ - shake_left_;
        const float fade = shake_seconds_ > 0.0f ? shake_left_ / shake_seconds_ : 0.0f;
        // The fade is squared: halfway through the shake the swing is down to a quarter of its
        // amplitude.
        const float a = shake_amplitude_ * fade * fade;
        const vec3 right = drawn_.rotation * vec3(1.0f, 0.0f, 0.0f);
        const vec3 up = drawn_.rotation * vec3(0.0f, 1.0f, 0.0f);
        drawn_.position += right * (a * std::sin(t * 71.0f)) + up * (a * 0.6f * std::sin(t * 53.0f + 1.3f));
    }
}

// A new shake replaces a running one instead of adding to it; zero or negative seconds end it.
void CameraBrain::shake(float amplitude, float seconds) {
    shake_amplitude_ = amplitude;
    shake_seconds_ = std::max(seconds, 0.0f);
    shake_left_ = shake_seconds_;
}

// ---- registration -----------------------------------------------------------------

void register_camera_components(Registry& r) {
    describe_struct<CameraInstruction>()
        .field("state", &CameraInstruction::state)
        .field("camera", &CameraInstruction::camera);
    r.add<VirtualCamera>("VirtualCamera")
        .field("priority", &VirtualCamera::priority)
        .field("follow", &VirtualCamera::follow)
        .field("look_at", &VirtualCamera::look_at)
        .field("offset", &VirtualCamera::offset)
        .field("damping", &VirtualCamera::damping)
        .field("look_damping", &VirtualCamera::look_damping)
        .field("field_of_view", &VirtualCamera::field_of_view)
        .field("near_clip", &VirtualCamera::near_clip)
        .field("far_clip", &VirtualCamera::far_clip);
    // A rig registers no follow or lens fields, because its pose comes wholly from the cameras it
    // chooses.
    r.add<StateDrivenCamera>("StateDrivenCamera")
        .field("priority", &StateDrivenCamera::priority)
        .field("instructions", &StateDrivenCamera::instructions)
        .field("blend", &StateDrivenCamera::blend);
}

}  // namespace ss
