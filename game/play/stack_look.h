// How the stack reads at a glance: the number of cubes on a badge over the
// character, and every other stacked cube in a darker shade so each cube is a
// visible band of the stack's side.
//
//   StackBadge   on the player object. On its first frame it makes its own
//                canvas (sort order -10: every panel draws over it) with a
//                round badge and a label; every frame the label shows the
//                number of cubes on the stack (PlayerControl::lis_cubes_add)
//                and the badge sits up and right of the character's head
//                (its lower left corner there, so the cell straight ahead of
//                the character stays in view), where the
//                camera of the last drawn frame shows it. The badge hides
//                once the level is won or lost, and while the player has
//                no camera pose to be placed by (headless runs keep it at
//                the screen's centre top).
//   stack_shade  the material a cube takes when it becomes the n-th (from 1)
//                cube of the stack: odd n keep SET/cube, even n take
//                SET/cube_alt of the cube's own material set; a cube of
//                another material (a clearing cube) keeps its own.
#pragma once

#include "engine/core/engine.h"

#include <string>

namespace ss::ui { class Label; }

namespace game {

class StackBadge : public ss::Component {
public:
    float head_height = 5.0f;  // world units from the stack's top to the badge's lower left corner

    void on_first_frame() override;
    void on_frame() override;

    // The number shown ("" before the first frame), and the badge's object.
    const std::string& text() const;
    ss::ObjectRef badge() const { return badge_; }

private:
    ss::ObjectRef canvas_, badge_;
    ss::Ref<ss::ui::Label> label_;
};

std::string stack_shade(const std::string& cube_material, int n);

void register_stack_look(ss::Registry& r);

}  // namespace game
