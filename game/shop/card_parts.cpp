#include "game/shop/card_parts.h"

#include "engine/render/camera_rig.h"
#include "engine/ui/ui_system.h"
#include "game/progress/game_manager.h"

#include <cmath>

namespace game {

void shop_preview::on_frame() {
    angle_ = std::fmod(angle_ + turn_speed * engine().time().delta, 360.0f);
    auto* ui = engine().service<ss::ui::UiSystem>();
    auto* brain = engine().service<ss::CameraBrain>();
    if (!ui || !brain || !brain->has_pose() || ui->height() <= 0) return;  // nothing to line up with yet
    ss::ObjectRef model = object().child(0);
    const ss::CameraPose& cam = brain->pose();
    const uint64_t frame = engine().time().frame;
    const bool shown_again = frame != last_frame_ + 1;
    last_frame_ = frame;
    const ss::mat4 own = object().world_matrix();
    const bool same = !shown_again && cam.position == cam_pos_ && cam.rotation == cam_rot_ &&
                      cam.field_of_view == cam_fov_ && ui->width() == screen_w_ && ui->height() == screen_h_ && own == own_;
    if (same) {
        if (!stretch && turn_speed != 0.0f) model.set_rotation(cam.rotation * ss::quat_about_y(180.0f + angle_));
        return;
    }
    cam_pos_ = cam.position;
    cam_rot_ = cam.rotation;
    cam_fov_ = cam.field_of_view;
    screen_w_ = ui->width();
    screen_h_ = ui->height();
    own_ = own;

    const float w = float(ui->width()), h = float(ui->height());
    const auto c = ui->screen_corners(object());
    const ss::vec2 centre = (c[0] + c[2]) * 0.5f;
    const float rect_w = glm::length(c[1] - c[0]), rect_h = glm::length(c[3] - c[0]);

    // The world is left-handed and drawn with +x to the right: the camera's
    // own right and up axes are the screen's.
    const float t = std::tan(glm::radians(cam.field_of_view) * 0.5f);
    const ss::vec3 fwd = cam.rotation * ss::vec3(0, 0, 1), right = cam.rotation * ss::vec3(1, 0, 0),
                   up = cam.rotation * ss::vec3(0, 1, 0);
    const float nx = 2.0f * centre.x / w - 1.0f, ny = 2.0f * centre.y / h - 1.0f;
    // Past the camera's near plane, which the board's framing moves out
    // with a far camera, and still well before the board: the previews then
    // sit in a thin layer just past the plane, in the order of their
    // distances (backdrops behind cards, cards behind models).
    const float near = cam.near_clip * 1.1f;
    const float d = near <= kNearestPreview ? distance : near * (1.0f + 0.01f * std::max(distance - kNearestPreview, 0.0f));
    const ss::vec3 at = cam.position + d * (fwd + nx * t * (w / h) * right + ny * t * up);
    const float world_h = 2.0f * d * t * rect_h / h, world_w = 2.0f * d * t * (w / h) * rect_w / w;

    const ss::vec3 parent_scale = object().lossy_scale();
    auto local = [&](ss::vec3 s) {
        return ss::vec3(s.x / (parent_scale.x != 0 ? parent_scale.x : 1), s.y / (parent_scale.y != 0 ? parent_scale.y : 1),
                        s.z / (parent_scale.z != 0 ? parent_scale.z : 1));
    };
    if (stretch) {
        model.set_position(at);
        model.set_rotation(cam.rotation);
        model.set_local_scale(local(ss::vec3(world_w, world_h, 0.05f)));
        return;
    }
    const float s = model_height > 0 ? fill * world_h / model_height : 1.0f;
    model.set_rotation(cam.rotation * ss::quat_about_y(180.0f + angle_));
    model.set_position(at - up * (model_centre * s));
    model.set_local_scale(local(ss::vec3(s)));
}

void owned_cover::refresh() { cover.set_active(GameManager::instance->getskin(skin) != 1); }

}  // namespace game
