// The level editor's model: a board of characters (one per cell, the
// characters of the level format, docs/levels.md) and the header fields,
// with the edits a player makes and undo/redo over them. No engine and no
// drawing here: the editor screens (desktop and web) and the tests drive it.
//
//   game::editor::Editor ed;                 // a new 9 x 11 walled board
//   ed.place({3, 4}, '@');                   // one edit, one undo step
//   ed.begin_stroke(); ed.paint({1, 1}, '#'); ed.paint({2, 1}, '#'); ed.end_stroke();
//   ed.grow(Side::Top);                      // a row more on the far edge
//   ed.undo(); ed.redo();
//   std::string text = ed.level().to_text(); // what `check` and `solve` read
//
// The text is canonical: the header keys in a fixed order (speeds only when
// they differ from the defaults, `par` when known, only the coin and clear
// declarations the grid draws), the line `---`, then one line per row with
// its trailing blanks cut. Reading that text back (from_text) gives the same
// text again, byte for byte. Pieces the format allows once (the start '@',
// the road's start '!', the box 'B', the dance stage 'D') move when placed
// again: the old cell becomes floor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace game::editor {

struct Cell {
    int col = 0;  // 0-based, left to right
    int row = 0;  // 0-based, top (far edge) to bottom
    friend bool operator==(const Cell&, const Cell&) = default;
};

// A declared symbol: a coin marker with its factor, or a clearing object with its tag.
struct CoinSymbol {
    char symbol = 'a';
    float factor = 1.0f;  // 0 to 1000
    friend bool operator==(const CoinSymbol&, const CoinSymbol&) = default;
};
struct ClearSymbol {
    char symbol = 'c';
    int tag = 1;  // 1 to 12
    friend bool operator==(const ClearSymbol&, const ClearSymbol&) = default;
};

struct EditLevel {
    std::string name = "My level";
    std::string theme = "default";
    float speed = 45.0f;
    float finish_speed = 20.0f;
    int par = 0;  // 0: unknown (not written)
    std::vector<CoinSymbol> coins;
    std::vector<ClearSymbol> clears;
    int width = 0, height = 0;
    std::string cells;  // row-major, row 0 first; ' ' is an empty cell

    char at(Cell c) const { return cells[size_t(c.row) * size_t(width) + size_t(c.col)]; }
    bool inside(Cell c) const { return c.col >= 0 && c.row >= 0 && c.col < width && c.row < height; }
    // The level file's text (see the top of this file).
    std::string to_text() const;
    // File line (1-based) of grid row 0 in to_text().
    int first_grid_line() const;
    friend bool operator==(const EditLevel&, const EditLevel&) = default;
};

// Reads a level file's text into the model, leniently, so that a file with
// errors still opens and shows them: unknown header keys and bad values are
// skipped (the defaults stay), characters outside printable ASCII become
// empty cells, a grid over the size limits is cut to them, a missing grid
// gives a 1 x 1 board.
EditLevel from_text(std::string_view text);

// A board of `width` x `height` cells (clamped to the limits): walls around
// floor, the start near the bottom left, and the coin symbols a, b, c
// declared with factors 1, 2, 3.
EditLevel blank_level(int width = 9, int height = 11);

enum class Side { Top, Bottom, Left, Right };

// One entry of the palette: the character it draws and its name.
struct PaletteEntry {
    char ch;
    const char* name;   // "wall", "corner J" ...
    const char* group;  // "board", "pieces", "turns", "bumpers", "road"
};
// Every fixed piece of the format, in palette order (declared coin and clear
// symbols come from the level's header).
const std::vector<PaletteEntry>& palette();
// The name of what a character draws in `lv` ("coin x2", "clearing object 3"), or "" when unknown.
std::string piece_name(const EditLevel& lv, char ch);
// True when `ch` may be drawn in `lv`: a fixed piece, or a declared symbol.
bool drawable(const EditLevel& lv, char ch);

class Editor {
public:
    explicit Editor(EditLevel lv = blank_level());

    const EditLevel& level() const { return lv_; }
    // Replaces the whole level (opening a file): one undo step.
    void load(EditLevel lv);

    // Puts `ch` on a cell (' ' erases): one undo step. False (nothing
    // changes, no step) when the cell is outside, `ch` is not drawable, or
    // the cell already holds it.
    bool place(Cell c, char ch);
    bool erase(Cell c) { return place(c, ' '); }
    // A drag: every paint() between begin_stroke() and end_stroke() is one
    // undo step (none when nothing changed).
    void begin_stroke();
    bool paint(Cell c, char ch);
    void end_stroke();

    // Adds or removes a row or column on a side, within 1 and the format's
    // limits (256 per side, 10,000 cells). False when it would break them.
    bool grow(Side s);
    bool shrink(Side s);
    bool can_grow(Side s) const;

    // Header fields; each change is one undo step. Values are kept within
    // the format's ranges; false when the value is refused.
    bool set_name(std::string name);      // 1 to 200 printable ASCII characters
    bool set_theme(std::string theme);    // letters, digits, '_', '-'; up to 64
    bool set_speed(float v);              // level::kMinSpeed to kMaxSpeed, as check accepts
    bool set_finish_speed(float v);
    bool set_coin_factor(char symbol, float factor);  // 0 to 1000, declared symbol
    // Declares a new coin (or clear) symbol with the first free character; 0 when none is left.
    char add_coin(float factor);
    char add_clear(int tag);

    bool undo();
    bool redo();
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    // Undo steps kept; older ones are dropped.
    static constexpr size_t kUndoSteps = 200;

    // Bumped by every change of the level (edits, undo, redo, load).
    uint64_t revision() const { return revision_; }

private:
    void remember();   // the level before a change, as an undo step
    void changed() { ++revision_; }
    bool put(Cell c, char ch);
    EditLevel lv_;
    std::deque<EditLevel> undo_, redo_;
    bool stroke_ = false, stroke_saved_ = false;
    uint64_t revision_ = 0;
};

// The characters a declared symbol may use, in the order add_coin picks them.
inline constexpr std::string_view kSymbolChoices = "abcdefghijkmnpqrstuwxyz$%&*+?";

}  // namespace game::editor
