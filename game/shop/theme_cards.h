// theme_cards: the map shop's card pictures, drawn by the game from the
// board the player is on.
//
// On the panel's first frame (before the panel is drawn: the UI waits for
// its components' first frame) it gathers the board of the running level
// scene once (every shown mesh whose material belongs to a theme set, none
// under a UI canvas) and draws it six times, once in each map theme's
// colours, into the UI images named by `images` (by map index; an image
// the layout names as a picture file is replaced). So each card shows the
// level the player is on as it will look in that theme, and no picture of
// some other level is kept anywhere.
//
// The picture looks at the board from the south and above, as the game's
// camera does: boxes drawn far to near, lower before higher, each as its
// top face and its near face in a darker shade, over the theme's ground
// colour. Cost: one walk of the scene's renderers and six small CPU
// drawings per opening of the shop (bench/shop).
//
//   board_boxes(e)            the boxes drawn, in world units, with their material
//   draw_board(boxes, lib, set, w, h)  one picture (rows from the top, RGBA)
#pragma once

#include "engine/core/engine.h"
#include "engine/render/render_data.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct BoardBox {
    ss::Bounds bounds;     // world units
    std::string material;  // its first material ("theme2/wall")
};

// The boxes of the board shown now: shown MeshRenderers with a theme set's
// material, outside every UI canvas.
std::vector<BoardBox> board_boxes(ss::Engine& e);

// The board in material set `set` (each box takes `set`'s material of the
// same name; one the set lacks keeps its own), `width` x `height` RGBA
// pixels, rows from the top. An empty board is the ground colour alone.
std::vector<uint8_t> draw_board(const std::vector<BoardBox>& boxes, const ss::MaterialLibrary& lib,
                                std::string_view set, int width, int height);

class theme_cards : public ss::Component {
public:
    std::vector<std::string> images;  // UI image names, by map index
    int32_t width = 480;              // picture size, pixels
    int32_t height = 314;

    void on_first_frame() override;
};

}  // namespace game
