// What the pieces of a level look like: the meshes the level compiler hangs
// on the objects it places, one function per kind of piece, so each piece
// reads by its shape alone (not only by colour) on a phone screen:
//
//   stop      a low round plate with a white ring: a target to stop on
//   bumper    a wedge that rises away from the way it pushes, a white arrow
//             on its slope
//   hole      a dark pit inside a raised rim; its transfer point an open
//             ring of the same rim colour
//   gap       a dark well below the floor while empty (the floor is cut
//             there); filled, the gap's own slab in the cube colour closes it
//   ice       a translucent block of wall height with a frosted core
//   clearing  the clearing cube with a glowing flange round it (it shows on
//             the stack too) and a glowing spot on top
//   box       a closed crate with a lid and a ribbon
//   dance     a round stage with a ring and lights
//   coin      "xN" painted on the road before the marker
//
// Every mesh uses the level's material set (`set`, "SET/what"); the map
// theme repaints them all later (game/shop/map_themes.h). The functions add
// children only: no colliders, tags or layers, so the rules never see them.
// A piece object that is scaled (slabs) gets children whose scale undoes
// its own, so the sizes below are world units.
#pragma once

#include "engine/core/engine.h"

#include <string>

namespace game::level::look {

class Dresser {
public:
    Dresser(ss::Engine& e, std::string set) : e_(e), set_(std::move(set)) {}

    void stop(ss::ObjectRef piece);                  // a solid (centre at y = 1.5)
    void bumper(ss::ObjectRef piece, float yaw);     // a solid; yaw of the push (0: +z)
    void hole(ss::ObjectRef piece);                  // a solid
    void transfer(ss::ObjectRef point);              // an unscaled point on the floor
    void empty_gap(ss::ObjectRef parent, ss::vec3 cell);  // the well under a gap cell
    void ice(ss::ObjectRef piece);                   // the ice block (5.6 x 3 x 5.6 at y = 1.5)
    void clearing(ss::ObjectRef piece);              // the clearing cube (a stack cube)
    void box(ss::ObjectRef closed);                  // the closed box (4 x 3 x 2)
    void dance(ss::ObjectRef stage);                 // the stage point (unscaled, y = 1)
    void coin_label(ss::ObjectRef parent, ss::vec3 cell, float factor);

private:
    // A mesh child at a world offset from `parent` with a world size; the
    // parent may be scaled but not rotated.
    ss::ObjectRef part(ss::ObjectRef parent, const char* name, ss::vec3 offset, ss::vec3 size, const char* mesh,
                       const char* what);
    std::string material(const char* what) const { return set_ + "/" + what; }

    ss::Engine& e_;
    std::string set_;
};

}  // namespace game::level::look
