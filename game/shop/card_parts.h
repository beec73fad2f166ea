// Two small parts of the shop cards.
//
// shop_preview: puts a 3D model in front of the camera so that it shows
// inside this UI element's rect (the UI draws over the scene, so the card
// leaves that part open). Each frame it places its first child, from the
// camera brain's pose and the screen size, `distance` units in front of the
// camera, upright on the screen, turning at `turn_speed` degrees per
// second; a `stretch` part instead covers the whole rect (a unit cube as
// the card's or the panel's backdrop). The model is a child of the UI
// element, so hiding the panel or the card hides it too. The place is
// worked out again only when the camera, the screen or the element's own
// transform changed, or when the element shows again (a UI layout is
// dear, and a shop holds two dozen of these); the turn is every frame.
//
// owned_cover: shows `cover` while skin `skin` is not owned ("skin" + N is
// not 1), on its first frame and every fixed step: for the cards of the
// skins the shop does not sell (won through the unlock offer), whose
// select control the cover keeps out of reach.
#pragma once

#include "engine/core/engine.h"

#include <cstdint>

namespace game {

class shop_preview : public ss::Component {
public:
    // The nearest `distance` the layouts use; with the camera's near plane
    // past it, the previews move to a thin layer just past the plane.
    static constexpr float kNearestPreview = 10.0f;
    float distance = 10.0f;      // world units in front of the camera
    float fill = 0.8f;           // part of the rect's height the model takes
    float model_height = 3.4f;   // the model's height, its own units
    float model_centre = 1.7f;   // height of its middle above its origin
    float turn_speed = 0.0f;     // degrees per second about its up axis
    bool stretch = false;        // a unit cube over the whole rect (a backdrop)

    void on_frame() override;
    float angle() const { return angle_; }

private:
    float angle_ = 0.0f;
    uint64_t last_frame_ = 0;  // the frame of the last update
    ss::vec3 cam_pos_{0.0f};
    ss::quat cam_rot_{1.0f, 0.0f, 0.0f, 0.0f};
    float cam_fov_ = 0.0f;
    int screen_w_ = 0, screen_h_ = 0;
    ss::mat4 own_{0.0f};       // the element's transform at the last placement
};

class owned_cover : public ss::Component {
public:
    int32_t skin = 0;     // skin number
    ss::ObjectRef cover;  // shown while that skin is not owned

    void on_first_frame() override { refresh(); }
    void on_fixed_step() override { refresh(); }

private:
    void refresh();
};

}  // namespace game
