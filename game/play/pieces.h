// Level pieces: the marker components that level objects carry beside their
// tag and layer, and the two enumerations of the auto-move and turn pieces.
//
// The player never asks a piece what it is by type: it reads the tag of what
// its ray or trigger met and then fetches the marker that the tag promises
// ("auto" -> type_collider, "change_dir" -> Change_direction, "hole" -> Hole,
// "fill"/"fillwin"/"iceend" -> Fill_bridge, "score" -> roadwin). The
// markers hold parameters only; three of them hide their own mesh on their
// first frame so that the piece acts in the physics world unseen.
#pragma once

#include "engine/core/engine.h"

#include <cstdint>
#include <string_view>

namespace ss {
class AnimController;
class MeshRenderer;
}  // namespace ss

namespace game {

// The direction in which an auto-move piece pushes the character.
enum class type_of_collider : int32_t { forward = 0, back = 1, right = 2, left = 3 };

// The kind of a turn piece: four corners joining two sides, four straights.
enum class direction_type : int32_t {
    forward_left = 0,   // joins the +z and -x sides
    back_left = 1,      // joins the -z and -x sides
    forward_right = 2,  // joins the +z and +x sides
    back_right = 3,     // joins the -z and +x sides
    forward = 4,        // always on +z
    back = 5,           // always on -z
    right = 6,          // always on +x
    left = 7,           // always on -x
};

// The tags that level objects carry and the code compares (exact, case-sensitive).
namespace tags {
inline constexpr std::string_view stop = "stop";
inline constexpr std::string_view auto_move = "auto";
inline constexpr std::string_view change_dir = "change_dir";
inline constexpr std::string_view hole = "hole";
inline constexpr std::string_view ice = "ice";
inline constexpr std::string_view fill = "fill";
inline constexpr std::string_view fillwin = "fillwin";
inline constexpr std::string_view iceend = "iceend";
inline constexpr std::string_view bomwin = "bomwin";
inline constexpr std::string_view score = "score";
inline constexpr std::string_view player = "Player";
inline constexpr std::string_view container = "container";
inline constexpr std::string_view mainplayer = "mainplayer";
}  // namespace tags

// Auto-move piece (tag "auto"): the character stops in front of it and goes on by itself.
class type_collider : public ss::Component {
public:
    type_of_collider type = type_of_collider::forward;
    void on_first_frame() override;  // hides the own mesh
};

// Turn piece (tag "change_dir"): the character stops on it and goes on in the turned direction.
class Change_direction : public ss::Component {
public:
    direction_type type = direction_type::forward_left;
    ss::Ref<ss::AnimController> anim;  // from the layout; nothing drives it
    void on_first_frame() override;    // looks up the own mesh (stays visible)

private:
    friend struct PiecesProbe;
    ss::Ref<ss::MeshRenderer> mr;
};

// Hole (tag "hole"): the slide ends on it; pos_transfert is its transfer point.
class Hole : public ss::Component {
public:
    ss::ObjectRef pos_transfert;
    void on_first_frame() override;  // hides the own mesh
};

// Bridge gap (tags "fill", "fillwin", "iceend"): filled with one cube.
class Fill_bridge : public ss::Component {
public:
    bool is_fill = false;
    void on_first_frame() override;  // hides the own mesh until filled
};

// End-distance record written by the finish area.
class ReturnDistance : public ss::Component {
public:
    float distance = 0.0f;
};

// Coin marker of the finish road (tag "score"): touching it shows s1, s2,
// hides s3, s4 and sets the level's finish coins to xCoin x 50.
class roadwin : public ss::Component {
public:
    ss::ObjectRef s1, s2, s3, s4;
    float xCoin = 0.0f;
};

// Marks the closed box at the end of the finish road.
class boxclose : public ss::Component {};

class WinManager : public ss::Component {
public:
    static inline ss::Ref<WinManager> instance;
    ss::ObjectRef boxclock;
    ss::ObjectRef boxopen;
};

void register_pieces(ss::Registry& r);

}  // namespace game
