// The level compiler: turns a parsed level file into a level template that
// the level start places like any other template (Engine::instantiate).
//
// Geometry. One grid cell is kCell = 6 world units. Cell (col, row) has its
// centre at x = 6 col, z = 6 (height - 1 - row), so the grid's bottom-left
// cell sits at the origin and the first grid line is the far (+z) edge. The
// floor's top is y = 0. Solid pieces (walls, stop, turn, auto-move, hole)
// fill their cell: a 6 x 3 x 6 box from y = 0 to 3, so a wall's face is
// 3 units from the centre of the neighbouring cell and "3 units before the
// hit point" is the centre of the last free cell. The player stands at
// y = 0.5 with a unit box mesh (bottom at 0), so its slide ray runs at
// y = 1. Pass-through pieces (cubes, gaps, markers) are triggers on the
// "pieces" layer that stay within their cell, so that a player (trigger
// radius 1.5) resting at a cell centre touches nothing in the cells around.
//
// Layers. The pieces go on the layers named by kLayer*; a name the scene
// list does not define is given to the first unnamed layer (from 8 up).
//
// Ownership: the template and its objects belong to the engine; destroy the
// template with Engine::destroy when it is no longer needed.
#pragma once

#include "engine/core/engine.h"
#include "game/levels/level_file.h"

#include <stdexcept>
#include <string>

namespace game::level {

inline constexpr float kCell = 6.0f;        // world units per grid cell
inline constexpr float kCubeHeight = 0.25f;  // one collected cube
inline constexpr float kCharacterScale = 2.0f;  // drawn size of the character figure over its modelled size
inline constexpr float kPlayerY = 0.5f;      // height of the player object's origin
// Radius of a clearing cube's reach: past the 3 units to a side neighbour's
// face, short of the 4.24 to a diagonal neighbour's corner.
inline constexpr float kClearReach = 3.5f;

inline constexpr const char* kLayerGround = "ground";  // what the slide ray sees
inline constexpr const char* kLayerFinish = "finish";  // the finish area, for the second ray
inline constexpr const char* kLayerDance = "dance";    // the dance stage
inline constexpr const char* kLayerPieces = "pieces";  // pass-through triggers
inline constexpr const char* kLayerPlayer = "player";

struct LevelLayers {
    int ground = -1, finish = -1, dance = -1, pieces = -1, player = -1;
};
// The layer indices of the level pieces in this engine, naming free layers
// where needed. Throws std::runtime_error when no layer is free.
LevelLayers level_layers(ss::Engine& e);

// World position of a cell's centre on the floor (y = 0).
ss::vec3 cell_centre(const LevelFile& lv, int col, int row);

// Builds the level template ("Level <name>"). The level must have parsed
// without errors (ParseResult::ok); throws std::invalid_argument otherwise.
ss::TemplateRef compile_level(ss::Engine& e, const LevelFile& lv);

// A level file that does not parse: what() lists every error as file:line:col.
class LevelFileError : public std::runtime_error {
public:
    LevelFileError(std::string file, ParseResult result);
    std::string file;
    ParseResult result;
};

// Reads, parses and compiles a level file. Throws LevelFileError on a bad
// file and std::runtime_error when it cannot be read.
ss::TemplateRef load_level_file(ss::Engine& e, const std::string& path);

// Lets layouts name ".level" files wherever a template goes
// (ss::layout::register_template_source).
void register_level_source(ss::Engine& e);

// Reads a whole file; throws std::runtime_error naming it when it cannot.
std::string read_text_file(const std::string& path);  // without a UTF-8 byte order mark

}  // namespace game::level
