// Level files: the plain-text format in which levels are drawn (docs/levels.md).
//
//   # comment
//   name: First bend
//   theme: default
//   par: 4               the shortest win takes 4 swipes (slidestack solve)
//   breather: a rest     the level declares itself a breather (design rules)
//   teaches: losing      what the level teaches beside its pieces: chains, losing
//   allow: forced the corridor is the joke     a design rule excused, with the reason
//   coin: a 1.5          a coin marker drawn as 'a', factor 1.5
//   ---
//   ####:####
//   #@..0..J#
//   #########
//
// parse_level() reads and validates a file without touching an engine: it
// never throws and never crashes, whatever the bytes; every problem comes
// back as a Diagnostic with a 1-based line and column (columns count bytes).
// The grid's first line is the far (+z) edge of the level, its first column
// the left (-x) edge. compile_level() (level_compiler.h) turns a valid
// LevelFile into a template.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game::level {

enum class Cell : uint8_t {
    Void,       // ' '  nothing
    Floor,      // '.'
    Wall,       // '#'
    Start,      // '@'  floor with the player
    Cube,       // '0' '1' '2'  collectable cube of that part (param: part)
    Gap,        // '='  bridge gap, takes one cube ("fill")
    Stop,       // 'X'  stop tile
    Turn,       // 'J' '7' 'L' 'F' corners, 'N' 'S' 'E' 'W' straights (param: direction_type)
    Auto,       // '^' 'v' '>' '<'  auto-move bumper (param: type_of_collider)
    Hole,       // 'O'  hole; paired with a 'T' in reading order
    Transfer,   // 'T'  transfer point of a hole
    Ice,        // 'I'  ice piece
    Clear,      // declared with "clear: c N": clearing object tagged "N" (param: N)
    Road,       // ':'  finish road
    RoadStart,  // '!'  start of the finish road ("bomwin")
    Coin,       // declared with "coin: c F": coin marker (param: index into coins)
    LastGap,    // '-'  last gap of the finish road ("fillwin")
    Box,        // 'B'  the box at the end of the road ("iceend" marker)
    Dance,      // 'D'  dance stage: the dance target, on the "dance" layer
};

struct CellInfo {
    Cell kind = Cell::Void;
    int8_t param = 0;
};

struct Diagnostic {
    int line = 0;  // 1-based
    int col = 0;   // 1-based byte column
    std::string message;
};

struct CoinDef {
    char symbol = 0;
    float factor = 0.0f;
    int line = 0, col = 0;  // where it was declared
};

struct ClearDef {
    char symbol = 0;
    int tag = 0;  // 1..12
    int line = 0, col = 0;
};

// A design rule this level is excused from (`allow: RULE REASON`), with the reason.
struct RuleAllowance {
    std::string rule;
    std::string reason;
    int line = 0;
};

struct GridPos {
    int col = 0;  // 0-based, left to right (+x)
    int row = 0;  // 0-based, top to bottom (-z)
    friend bool operator==(const GridPos&, const GridPos&) = default;
};

struct LevelFile {
    std::string name;
    std::string theme = "default";
    float speed = 45.0f;         // slide speed, units per second
    float finish_speed = 20.0f;  // forward speed of the finish run-off
    int par = 0;                 // swipes of the shortest win, as the header records it (0: not given)
    int par_line = 0;            // file line of the "par:" entry
    std::vector<CoinDef> coins;
    std::vector<ClearDef> clears;
    std::string breather;                // why the level is a rest (`breather: ...`), empty if it is not one
    std::vector<std::string> teaches;    // "chains", "losing" (`teaches: ...`)
    std::vector<RuleAllowance> allows;   // design rules excused (`allow: ...`)

    int width = 0, height = 0;
    std::vector<CellInfo> cells;  // row-major, row 0 first
    int first_grid_line = 0;      // file line of row 0

    GridPos start;
    std::vector<std::pair<GridPos, GridPos>> holes;  // hole, its transfer point

    const CellInfo& at(int col, int row) const { return cells[size_t(row) * size_t(width) + size_t(col)]; }
    bool inside(int col, int row) const { return col >= 0 && row >= 0 && col < width && row < height; }
    int count(Cell kind) const;
};

struct ParseResult {
    LevelFile level;
    std::vector<Diagnostic> errors;    // the file is valid when this is empty
    std::vector<Diagnostic> warnings;  // worth a look, not fatal
    bool ok() const { return errors.empty(); }
};

// Slide and run-off speeds, units per second: slower barely moves, faster
// outruns the stack's tweens and the gaps' triggers.
inline constexpr float kMinSpeed = 1.0f, kMaxSpeed = 60.0f;
// Largest grid accepted: cells per side, and width x height (ragged rows
// count as long as the longest). The bound keeps placing and planning the
// largest level well within a frame budget (bench/levels).
inline constexpr int kMaxGridSide = 256;
inline constexpr size_t kMaxGridCells = 10000;
// Cells of the finish road (its pieces cost the most objects).
inline constexpr size_t kMaxRoadCells = 1000;
// Errors reported per file before the parser gives up.
inline constexpr size_t kMaxErrors = 100;

ParseResult parse_level(std::string_view text);

// "file:line:col: message" (and "file:line:col: warning: message").
std::string format_diagnostic(const std::string& file, const Diagnostic& d, bool warning = false);

// A character as it should appear in a message: 'a', '\t', '\xC3'.
std::string describe_char(unsigned char c);

}  // namespace game::level
