/*
 * Hands control between virtual cameras by rewriting their priorities, and records a follow
 * camera's starting offsets for others to read. A camera has to be registered for a later switch
 * to lower it, though the switch itself also works on an unregistered one. The camera list and the
 * active camera are shared by the whole program, while the offsets belong to each component.
 */
#include "game/feedback/cameras.h"

#include <algorithm>

namespace game {

// Each Register needs its own unRegister, since removal takes out one entry at a time.
void CamraChange::Register(ss::Ref<ss::VirtualCamera> camera) { cameras.push_back(camera); }

void CamraChange::unRegister(ss::Ref<ss::VirtualCamera> camera) {
    auto it = std::find(cameras.begin(), cameras.end(), camera);
    if (it != cameras.end()) cameras.erase(it);
}

bool CamraChange::IsActiveCamera(ss::Ref<ss::VirtualCamera> camera) { return camera == activeCamera; }

void CamraChange::SwitchCamera(ss::Ref<ss::VirtualCamera> camera) {
    // The camera passed in must be live: only the list entries are tested before use.
    camera->priority = 10;
    activeCamera = camera;
    for (const ss::Ref<ss::VirtualCamera>& c : cameras) {
        // The list outlives scene loads, so it can hold cameras that are gone.
        if (c == camera || !c.alive()) continue;
        if (c->priority != 0) c->priority = 0;
    }
}

void CameraFollow::on_first_frame() {
    const ss::vec3 p = object().position();
    const ss::vec3 t = target.position();
    ofsset = p - t;
    // x is the camera's own world x, not a difference. A camera at (3, 40, -20) with its target at
    // (1, 0, 0) records (3, 40, -20).
    ofsset.x = p.x;
    // Built from ofsset, so this must come after it is complete: (3, 40, -20) gives (22, 6, 69)
    // here and (3, 34, -52) below.
    ofsset2 = ss::vec3(22.0f, ofsset.y - 34.0f, ofsset.z + 89.0f);
    ofsset3 = ss::vec3(p.x, ofsset.y - 6.0f, ofsset.z - 32.0f);
    rotateCam = ss::quat_from_euler({42.0f, -8.0f, 0.0f});
    rotateCam2 = ss::quat_from_euler({45.3f, -126.4f, 0.0f});
    rotateCam3 = ss::quat_from_euler({50.0f, 0.0f, 0.0f});
}

void register_cameras(ss::Registry& r) {
    r.add<CameraUI>("CameraUI")
        .field("Show_Clear", &CameraUI::Show_Clear)
        .field("phaohoa1", &CameraUI::phaohoa1)
        .field("phaohoa2", &CameraUI::phaohoa2);
    r.add<CameraManger>("CameraManger")
        .field("firtcameras", &CameraManger::firtcameras)
        .field("seccameras", &CameraManger::seccameras)
        .field("target", &CameraManger::target);
    r.add<AnimManager>("AnimManager").field("animator", &AnimManager::animator);
    r.add<CameraFollow>("CameraFollow")
        .field("target", &CameraFollow::target)
        .field("cam_speed", &CameraFollow::cam_speed)
        .field("max_dist_y", &CameraFollow::max_dist_y)
        .field("cam_final_rotate_speed", &CameraFollow::cam_final_rotate_speed)
        .field("in_win", &CameraFollow::in_win)
        .field("game_end", &CameraFollow::game_end)
        .field("is_victory", &CameraFollow::is_victory);
}

}  // namespace game
