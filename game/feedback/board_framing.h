// BoardFraming: aims the level's board camera so that the whole width of
// the board stays in view on a portrait screen, while it follows the
// character up and down the board.
//
// The character is the follow target of `character_camera` (the gameplay
// camera the player points at its character on its first frame). The
// aimed `camera` is made to follow and look at `anchor` once it is first
// placed (so it starts there at once), an object this component places
// every frame: x at the centre of the board,
// z at the character's z, held back near the board's ends so that no screen
// is wasted on empty ground (when the whole board fits, its near edge rests
// on the fit line). The camera's own damping smooths the motion.
//
// The camera's `offset` is worked out from `pitch` and the camera's field
// of view: it sits as high as needed for the board's width plus `margin` on
// each side to fit across the screen at `fit_line` (a share of the screen
// height from the bottom), where the board's near edge rests while the
// character is near it. Ground below that line is nearer, so wider on
// screen than the view: a board taller than the screen holds is followed
// with the rows around the character wholly in view.
//
// It also sets the scene's fog and shadow reach (SceneLook) to the distance
// of the board's far corners, so that the whole board keeps its colours
// and shadows however far the camera has to stand.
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

class BoardFraming : public ss::Component {
public:
    ss::Ref<ss::VirtualCamera> character_camera;  // its follow target is the character
    ss::Ref<ss::VirtualCamera> camera;            // the camera to aim
    ss::ObjectRef anchor;                         // the point it follows and looks at (placed here)
    float pitch = 55.0f;                // degrees below the horizon
    float margin = 3.0f;                // world units of ground beside the walls
    float fit_line = 0.12f;             // share of the screen height under the board's near edge

    void on_frame() override;

private:
    bool read_board();
    ss::ObjectRef subject_;
    bool have_board_ = false;
    ss::vec3 lo_{0.0f}, hi_{0.0f};  // the board's bounds on the ground
};

void register_board_framing(ss::Registry& r);

}  // namespace game
