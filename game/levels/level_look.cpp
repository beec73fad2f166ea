#include "game/levels/level_look.h"

#include "engine/render/render_data.h"

#include <cmath>
#include <cstdio>

namespace game::level::look {

using ss::ObjectRef;
using ss::vec3;

ObjectRef Dresser::part(ObjectRef parent, const char* name, vec3 offset, vec3 size, const char* mesh, const char* what) {
    const vec3 s = parent.local_scale();
    ObjectRef o = e_.create_object(name, parent);
    o.set_local_position(offset / s);
    o.set_local_scale(size / s);
    auto m = o.add<ss::MeshRenderer>();
    m->mesh = mesh;
    m->materials = {ss::MaterialRef{material(what)}};
    return o;
}

void Dresser::stop(ObjectRef piece) {
    // The solid's centre is 1.5 above the floor.
    part(piece, "plate", vec3(0.0f, 0.15f - 1.5f, 0.0f), vec3(4.8f, 0.15f, 4.8f), "cylinder", "stop");
    part(piece, "ring", vec3(0.0f, 0.32f - 1.5f, 0.0f), vec3(3.2f, 0.04f, 3.2f), "ring", "stop_ring");
}

void Dresser::bumper(ObjectRef piece, float yaw) {
    ObjectRef turn = e_.create_object("bumper", piece);
    turn.set_local_rotation(ss::quat_about_y(yaw));
    // The wedge's low edge points the way it pushes (+z before the yaw).
    const float height = 2.2f, depth = 4.8f;
    part(turn, "wedge", vec3(0.0f, height * 0.5f - 1.5f, 0.0f), vec3(4.8f, height, depth), "wedge", "auto");
    ObjectRef arrow = part(turn, "arrow", vec3(0.0f, height * 0.5f - 1.5f + 0.08f, 0.0f), vec3(2.6f, 0.1f, 3.2f), "arrow",
                           "arrow");
    arrow.set_local_rotation(ss::quat_from_euler(vec3(std::atan(height / depth) * 57.29578f, 0.0f, 0.0f)));
}

void Dresser::hole(ObjectRef piece) {
    part(piece, "rim", vec3(0.0f, 0.12f - 1.5f, 0.0f), vec3(5.2f, 0.24f, 5.2f), "ring", "rim");
    part(piece, "pit", vec3(0.0f, 0.02f - 1.5f, 0.0f), vec3(3.6f, 0.02f, 3.6f), "cylinder", "pit");
}

void Dresser::transfer(ObjectRef point) {
    // Two thin rings, one in the other: a way out, not a way down.
    part(point, "ring", vec3(0.0f, 0.06f, 0.0f), vec3(4.4f, 0.12f, 4.4f), "ring", "transfer");
    part(point, "inner", vec3(0.0f, 0.06f, 0.0f), vec3(2.2f, 0.12f, 2.2f), "ring", "transfer");
}

void Dresser::empty_gap(ObjectRef parent, vec3 cell) {
    // The floor is cut at a gap: its well shows dark below the floor's top.
    part(parent, "well", vec3(cell.x, -0.75f, cell.z), vec3(6.0f, 0.5f, 6.0f), "cube", "gap");
}

void Dresser::ice(ObjectRef piece) {
    // A frosted core shows through the block's translucent sides and top.
    part(piece, "core", vec3(0.0f), vec3(3.4f, 2.0f, 3.4f), "cube", "ice_core");
}

void Dresser::clearing(ObjectRef piece) {
    // A glowing flange round the cube: it shows on the floor and, once
    // carried, as a rim sticking out of the stack.
    part(piece, "flange", vec3(0.0f), vec3(4.0f, 0.12f, 4.0f), "ring", "clear_gem");
    part(piece, "spark", vec3(0.0f, 0.2f, 0.0f), vec3(0.9f, 0.14f, 0.9f), "cylinder", "clear_gem");
}

void Dresser::box(ObjectRef closed) {
    part(closed, "lid", vec3(0.0f, 1.6f, 0.0f), vec3(4.4f, 0.5f, 2.4f), "cube", "box_lid");
    part(closed, "ribbon", vec3(0.0f, 0.1f, 0.0f), vec3(0.7f, 3.3f, 2.1f), "cube", "box_ribbon");
    part(closed, "ribbon2", vec3(0.0f, 0.1f, 0.0f), vec3(4.1f, 3.3f, 0.5f), "cube", "box_ribbon");
}

void Dresser::dance(ObjectRef stage) {
    // The stage point stands 1 above the floor.
    part(stage, "stage", vec3(0.0f, 0.3f - 1.0f, 0.0f), vec3(5.6f, 0.3f, 5.6f), "cylinder", "dance");
    part(stage, "ring", vec3(0.0f, 0.64f - 1.0f, 0.0f), vec3(4.2f, 0.08f, 4.2f), "ring", "dance_ring");
    for (int k = 0; k < 6; ++k) {
        const float a = float(k) * 1.0471976f;
        part(stage, "light", vec3(2.4f * std::cos(a), 0.75f - 1.0f, 2.4f * std::sin(a)), vec3(0.6f), "sphere",
             "dance_light");
    }
}

void Dresser::coin_label(ObjectRef parent, vec3 cell, float factor) {
    // "x" and the factor's digits, painted flat on the road in the cell's
    // near half (the marker strip lies across its middle), read from behind.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", int(std::lround(factor)));
    const float h = 2.4f, w = h * 0.6f, gap = 0.3f;
    const int n = int(std::string_view(digits).size());
    const float total = w * 0.9f + gap + float(n) * w + float(n - 1) * gap;
    float x = cell.x - total * 0.5f;
    ObjectRef label = e_.create_object("label", parent);
    label.set_local_position(vec3(0.0f));
    part(label, "times", vec3(x + w * 0.45f, 0.03f, cell.z - 1.75f), vec3(w * 0.9f / 0.6f, 0.02f, h), "glyph_x", "road_text");
    x += w * 0.9f + gap;
    for (int i = 0; i < n; ++i) {
        const std::string mesh = std::string("glyph") + digits[i];
        ObjectRef g = part(label, "digit", vec3(x + w * 0.5f, 0.03f, cell.z - 1.75f), vec3(w / 0.6f, 0.02f, h), "cube",
                           "road_text");
        g.get<ss::MeshRenderer>()->mesh = mesh;
        x += w + gap;
    }
}

}  // namespace game::level::look
