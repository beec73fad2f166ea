#include "game/feedback/board_framing.h"

#include "engine/core/registry.h"
#include "engine/render/render_data.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// The angle (radians) below the view axis of the screen line `line`
// (0 bottom .. 1 top; negative above the centre).
float line_angle(float fov_deg, float line) {
    const float a = glm::radians(std::clamp(fov_deg, 1.0f, 170.0f)) * 0.5f;
    return std::atan(std::tan(a) * (1.0f - 2.0f * std::clamp(line, 0.0f, 1.0f)));
}

}  // namespace

GroundView fit_ground_width(float width, float pitch_deg, float fov_deg, float aspect, float line) {
    const float p = glm::radians(std::clamp(pitch_deg, 5.0f, 89.0f));
    const float a = glm::radians(std::clamp(fov_deg, 1.0f, 170.0f)) * 0.5f;
    aspect = std::max(aspect, 0.05f);
    // The ray through the fit line leaves the view axis at angle b below it
    // and meets the ground at slant range h / sin(p + b); along the view
    // axis that is h cos(b) / sin(p + b), where the screen is 2 tan(a)
    // aspect times that wide.
    const float b = line_angle(fov_deg, line);
    const float down = std::min(p + b, glm::radians(89.9f));
    const float h = std::max(width, 0.0f) * std::sin(down) / (2.0f * std::tan(a) * aspect * std::cos(b));
    GroundView v;
    v.offset = ss::vec3(0.0f, h, -h / std::tan(p));
    v.near_reach = -ground_reach(h, pitch_deg, fov_deg, line);
    v.far_reach = ground_reach(h, pitch_deg, fov_deg, 1.0f);
    return v;
}

float ground_reach(float height, float pitch_deg, float fov_deg, float line) {
    const float p = glm::radians(std::clamp(pitch_deg, 5.0f, 89.0f));
    const float down = std::min(p + line_angle(fov_deg, line), glm::radians(89.9f));
    if (down < glm::radians(1.0f)) return 1e6f;
    return height / std::tan(down) - height / std::tan(p);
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

    float aspect = 9.0f / 16.0f, screen_w = 540.0f, screen_short = 540.0f;
    if (auto* ui = engine().service<ss::ui::UiSystem>(); ui && ui->width() > 0 && ui->height() > 0) {
        aspect = float(ui->width()) / float(ui->height());
        screen_w = float(ui->width());
        screen_short = float(std::min(ui->width(), ui->height()));
    }
    const float fov = cam.field_of_view;
    const float p = glm::radians(std::clamp(pitch, 5.0f, 89.0f));
    const float tan_a = std::tan(glm::radians(std::clamp(fov, 1.0f, 170.0f)) * 0.5f);
    const float board_w = hi_.x - lo_.x + 2.0f * margin, board_d = hi_.z - lo_.z + 2.0f * margin;

    // The height for the width, then for the depth on a wide screen, then the cap for the cell size.
    float h = fit_ground_width(board_w, pitch, fov, aspect, fit_line).offset.y;
    const float portrait = 9.0f / 16.0f;
    const float depth_share = std::clamp((aspect - portrait) / (1.0f - portrait), 0.0f, 1.0f);
    if (depth_share > 0.0f) {
        const float per_unit = ground_reach(1.0f, pitch, fov, top_line) - ground_reach(1.0f, pitch, fov, fit_line);
        if (per_unit > 0.0f && per_unit < 1e5f) h = std::max(h, board_d * depth_share / per_unit);
    }
    const float min_px = std::max(min_cell_pixels, 0.0f) * screen_short / 540.0f;
    if (min_px > 0.0f && cell > 0.0f) {
        // Across the screen at the anchor's distance (h / sin p along the view axis).
        const float h_max = screen_w * cell * std::sin(p) / (2.0f * tan_a * aspect * min_px);
        h = std::min(h, h_max);
    }
    GroundView v;
    v.offset = ss::vec3(0.0f, h, -h / std::tan(p));
    v.near_reach = -ground_reach(h, pitch, fov, fit_line);
    v.far_reach = ground_reach(h, pitch, fov, 1.0f);
    cam.offset = v.offset;


    // Half the ground's width across the fit line: the sides are held there on a board too wide to show whole.
    const float b = line_angle(fov, fit_line);
    const float half_fit = tan_a * aspect * h * std::cos(b) / std::sin(std::min(p + b, glm::radians(89.9f)));
    const ss::vec3 at = subject_.position();
    const float x_min = lo_.x - margin + half_fit, x_max = hi_.x + margin - half_fit;
    const float x = x_min >= x_max ? 0.5f * (lo_.x + hi_.x) : std::clamp(at.x, x_min, x_max);
    const float z_min = lo_.z - margin + v.near_reach;  // the board's near edge on the fit line
    const float z_max = hi_.z + margin - v.far_reach;   // its far edge at the top of the screen
    const float z = z_min >= z_max ? z_min : std::clamp(at.z, z_min, z_max);
    const ss::vec3 aim(x, at.y, z);
    anchor.set_position(aim);
    if (cam.follow != anchor || cam.look_at != anchor) {  // taken up at once: no swoop from where it stood
        cam.follow = anchor;
        cam.look_at = anchor;
    }

    // The ground in view from an anchor at (x, z): its four screen corners on the ground.
    const float top_reach = std::min(v.far_reach, board_d + 60.0f);
    const float bottom_reach = ground_reach(h, pitch, fov, 0.0f);
    auto half_width_at = [&](float reach) {  // half the ground's width at that reach from the anchor
        const float along = (reach + h / std::tan(p)) * std::cos(p) + h * std::sin(p);  // distance along the view axis
        return tan_a * aspect * along;
    };
    const float wide = std::max(half_width_at(top_reach), half_width_at(bottom_reach));
    const float x_lo = (x_min >= x_max ? x : x_min) - wide, x_hi = (x_min >= x_max ? x : x_max) + wide;
    const float z_lo = z_min + bottom_reach, z_hi = std::max(z_min, z_max) + top_reach;

    // Clip planes: the near one well short of the anchor (the character stands there, its stack below it),
    // the far one past the farthest ground in view and the board's far corners.
    const ss::vec3 eye = aim + v.offset;
    const float to_anchor = glm::length(v.offset);
    const float seen_reach = std::min(v.far_reach, 4.0f * (board_d + board_w) + 200.0f);
    const float ground_far = std::sqrt(h * h + (seen_reach + h / std::tan(p)) * (seen_reach + h / std::tan(p)) +
                                       half_width_at(seen_reach) * half_width_at(seen_reach)) + std::abs(at.y);
    float corner_far = 0.0f;
    for (float cx : {lo_.x, hi_.x})
        for (float cz : {lo_.z, hi_.z}) corner_far = std::max(corner_far, glm::length(ss::vec3(cx, 0.0f, cz) - eye));
    cam.near_clip = std::max(0.1f, to_anchor * 0.2f);
    cam.far_clip = std::max(ground_far, corner_far) * 1.25f + 20.0f;

    // Fog and shadows reach as far as the board's far corners from here.
    const float reach = glm::length(ss::vec3(hi_.x, 0.0f, hi_.z) - eye);
    ss::SceneLook& look = engine().module_state<ss::SceneLook>();
    look.fog_start = std::max(reach * 0.9f, 60.0f);
    look.fog_end = look.fog_start + 200.0f;
    look.shadow_reach = std::max(reach + 10.0f, 60.0f);
    // The shadow map's region: all the ground the camera sees on its way over the board, up to the
    // tallest things around it; it changes only with the screen's shape or the camera's height.
    const ss::vec3 rlo(x_lo, -1.0f, z_lo), rhi(x_hi, 30.0f, z_hi);
    look.shadow_region = ss::Bounds{(rlo + rhi) * 0.5f, (rhi - rlo) * 0.5f};
}

void register_board_framing(ss::Registry& r) {
    r.add<BoardFraming>("BoardFraming")
        .field("character_camera", &BoardFraming::character_camera)
        .field("camera", &BoardFraming::camera)
        .field("anchor", &BoardFraming::anchor)
        .field("pitch", &BoardFraming::pitch)
        .field("margin", &BoardFraming::margin)
        .field("fit_line", &BoardFraming::fit_line)
        .field("top_line", &BoardFraming::top_line)
        .field("cell", &BoardFraming::cell)
        .field("min_cell_pixels", &BoardFraming::min_cell_pixels);
}

}  // namespace game
