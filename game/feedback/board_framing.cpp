#include "game/feedback/board_framing.h"

#include "engine/core/registry.h"
#include "engine/render/render_data.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace game {

GroundView fit_ground_width(float width, float pitch_deg, float fov_deg, float aspect, float line) {
    const float p = glm::radians(std::clamp(pitch_deg, 5.0f, 89.0f));
    const float a = glm::radians(std::clamp(fov_deg, 1.0f, 170.0f)) * 0.5f;
    aspect = std::max(aspect, 0.05f);
    // The ray through the fit line leaves the view axis at angle b below it
    // and meets the ground at slant range h / sin(p + b); along the view
    // axis that is h cos(b) / sin(p + b), where the screen is 2 tan(a)
    // aspect times that wide.
    const float b = std::atan(std::tan(a) * (1.0f - 2.0f * std::clamp(line, 0.0f, 1.0f)));
    const float down = std::min(p + b, glm::radians(89.9f));
    const float h = std::max(width, 0.0f) * std::sin(down) / (2.0f * std::tan(a) * aspect * std::cos(b));
    GroundView v;
    v.offset = ss::vec3(0.0f, h, -h / std::tan(p));
    v.near_reach = h / std::tan(p) - h / std::tan(down);
    v.far_reach = p - a > glm::radians(1.0f) ? h / std::tan(p - a) - h / std::tan(p) : 1e6f;
    return v;
}

bool BoardFraming::read_board() {
    bool any = false;
    for (ss::ObjectRef w : engine().find_all_with_tag("wall")) {
        if (!w.alive()) continue;
        const ss::vec3 c = w.position(), half = w.local_scale() * 0.5f;
        if (!any) lo_ = c - half, hi_ = c + half;
        lo_ = glm::min(lo_, c - half);
        hi_ = glm::max(hi_, c + half);
        any = true;
    }
    return any;
}

void BoardFraming::on_frame() {
    if (camera.empty() || !camera.alive() || !anchor.alive() || character_camera.empty() || !character_camera.alive()) return;
    ss::VirtualCamera& cam = *camera;
    const ss::ObjectRef character = character_camera->follow;
    if (!character.alive()) return;
    if (character != subject_) {
        subject_ = character;
        have_board_ = read_board();
    }
    if (!have_board_) return;

    float aspect = 9.0f / 16.0f;
    if (auto* ui = engine().service<ss::ui::UiSystem>(); ui && ui->width() > 0 && ui->height() > 0)
        aspect = float(ui->width()) / float(ui->height());
    const GroundView v = fit_ground_width(hi_.x - lo_.x + 2.0f * margin, pitch, cam.field_of_view, aspect, fit_line);
    cam.offset = v.offset;

    const ss::vec3 at = subject_.position();
    const float z_min = lo_.z - margin + v.near_reach;  // the board's near edge on the fit line
    const float z_max = hi_.z + margin - v.far_reach;   // its far edge at the top of the screen
    const float z = z_min >= z_max ? z_min : std::clamp(at.z, z_min, z_max);
    const ss::vec3 aim(0.5f * (lo_.x + hi_.x), at.y, z);
    anchor.set_position(aim);
    if (cam.follow != anchor || cam.look_at != anchor) {  // taken up at once: no swoop from where it stood
        cam.follow = anchor;
        cam.look_at = anchor;
    }

    // Fog and shadows reach as far as the board's far corners from here.
    const ss::vec3 eye = aim + v.offset;
    const float reach = glm::length(ss::vec3(hi_.x, 0.0f, hi_.z) - eye);
    ss::SceneLook& look = engine().module_state<ss::SceneLook>();
    look.fog_start = std::max(reach * 0.9f, 60.0f);
    look.fog_end = look.fog_start + 200.0f;
    look.shadow_reach = std::max(reach + 10.0f, 60.0f);
}

void register_board_framing(ss::Registry& r) {
    r.add<BoardFraming>("BoardFraming")
        .field("character_camera", &BoardFraming::character_camera)
        .field("camera", &BoardFraming::camera)
        .field("anchor", &BoardFraming::anchor)
        .field("pitch", &BoardFraming::pitch)
        .field("margin", &BoardFraming::margin)
        .field("fit_line", &BoardFraming::fit_line);
}

}  // namespace game
