// BoardFraming: aims the level's board camera so that the board stays in
// view on any screen shape, while it follows the character around the
// board.
//
// The character is the follow target of `character_camera` (the gameplay
// camera the player points at its character on its first frame). The
// aimed `camera` is made to follow and look at `anchor` once it is first
// placed (so it starts there at once), an object this component places
// every frame: x at the centre of the board (at the character's column,
// held back at the board's sides, on a board too wide to show whole), z at
// the character's z, held back near the board's ends so that no screen is
// wasted on empty ground (when the whole board fits, its near edge rests
// on the fit line). The camera's own damping smooths the motion.
//
// The camera's height is worked out from `pitch` and the camera's field of
// view, as the highest of:
//   - the board's width plus `margin` on each side across the screen at
//     `fit_line` (a share of the screen height from the bottom), where the
//     board's near edge rests while the character is near it;
//   - on a screen wider than a 9:16 portrait one, the board's depth plus
//     the margins between the fit line and `top_line`: the whole depth on a
//     square or landscape screen, a share of it growing with the aspect
//     between the two (so a landscape window shows the whole board and its
//     road, and a portrait one follows a board taller than it holds);
// but never so high that a cell (`cell` world units) at the character's
// row is narrower than `min_cell_pixels` per 540 pixels of the screen's
// shorter side: such a board is followed in both directions.
//
// It also sets the scene's fog and shadow reach (SceneLook) to the distance
// of the board's far corners, the camera's clip planes to what it can see
// (the near plane at a fifth of the distance to the anchor, the far plane
// past the farthest ground in view and the board's far corners), and the
// scene's shadow region to the ground the camera sees anywhere on its way
// over the board, so that the light's box stays put while it moves.
//
// The board is the level's walls (objects tagged "wall"), read when the
// character is first known. Without walls the camera is left as it is.
#pragma once

#include "engine/core/engine.h"
#include "engine/render/camera_rig.h"

namespace game {

// What a camera sees of flat ground: the offset from its look-at point and
// how far the visible ground runs towards and away from the camera.
struct GroundView {
    ss::vec3 offset{0.0f};  // camera position - look-at point
    float near_reach = 0.0f;  // ground units from the look-at point to the fit line
    float far_reach = 0.0f;   // ... to its top edge (a large value when the horizon shows)
};
// A camera pitched `pitch_deg` down with vertical field of view `fov_deg`
// on a screen of aspect `aspect` (width / height), placed so that ground
// `width` units wide just fits across the screen at height `line` (0 the
// bottom edge, 0.5 the centre, 1 the top).
GroundView fit_ground_width(float width, float pitch_deg, float fov_deg, float aspect, float line = 0.0f);
// Ground units from the look-at point of a camera `height` above the ground
// (pitched `pitch_deg` down, field of view `fov_deg`) to where the screen
// line `line` (0 bottom .. 1 top) meets the ground: negative towards the
// camera, positive away; a large value when that line shows the horizon.
float ground_reach(float height, float pitch_deg, float fov_deg, float line);

class BoardFraming : public ss::Component {
public:
    ss::Ref<ss::VirtualCamera> character_camera;  // its follow target is the character
    ss::Ref<ss::VirtualCamera> camera;            // the camera to aim
    ss::ObjectRef anchor;                         // the point it follows and looks at (placed here)
    float pitch = 55.0f;                // degrees below the horizon
    float margin = 3.0f;                // world units of ground beside the walls
    float fit_line = 0.12f;             // share of the screen height under the board's near edge
    float top_line = 0.84f;             // share of the screen height under the board's far edge, when it fits
    float cell = 6.0f;                  // world units of one board cell
    float min_cell_pixels = 8.0f;       // narrowest cell at the character's row, per 540 px of the shorter side

    void on_frame() override;

private:
    bool read_board();
    ss::ObjectRef subject_;
    bool have_board_ = false;
    ss::vec3 lo_{0.0f}, hi_{0.0f};  // the board's bounds on the ground
};

void register_board_framing(ss::Registry& r);

}  // namespace game
