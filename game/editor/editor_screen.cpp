// The editor's screen: layout, the board's cells, the pointer and the keys.
// The panels (header form, board size, choices) are in editor_panels.cpp.
#include "game/editor/editor_screen.h"

#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "game/editor/editor_screen_impl.h"
#include "game/editor/level_link.h"
#include "game/levels/solver.h"

#include <algorithm>
#include <cmath>

namespace game::editor {

namespace ui = ss::ui;

// Draws a level as a grid of coloured cells and turns pointer and key input into edits of it. The
// update method drives each frame: input changes the Editor, a changed revision sends the level to
// the worker, and a returned verdict is then shown on the cells and in the text lines. Revision
// numbers tie these together, telling whether a verdict, a solution preview or the drawn cells
// still match the level. Impl holds the UI objects and reaches the editor, verdict and hooks
// through its reference to the screen, so the screen must be built before Impl's objects are.
ss::Colour piece_colour(const EditLevel& lv, char ch) {
    switch (ch) {
    case ' ': return hex("#1b2130");
    case '.': return hex("#ece6d6");
    case '#': return hex("#566a94");
    case '@': return hex("#ff5c8a");
    case '0': return hex("#ffb703");
    case '1': return hex("#06d6a0");
    case '2': return hex("#4cc9f0");
    case '=': return hex("#3d3d48");
    case 'X': return hex("#e63946");
    case 'O': return hex("#101018");
    case 'T': return hex("#b8b8c8");
    case 'I': return hex("#caf0f8");
    case ':': return hex("#ffe08a");
    case '!': return hex("#ff9f1c");
    case '-': return hex("#fb8500");
    case 'B': return hex("#a0522d");
    case 'D': return hex("#c77dff");
    default: break;
    }
    // The fixed characters are tested before the level's own coin and clear symbols, so a symbol
    // that repeated one of them would get the fixed colour.
    if (std::string_view("J7LFNSEW").find(ch) != std::string_view::npos) return hex("#9b5de5");
    if (std::string_view("^v<>").find(ch) != std::string_view::npos) return hex("#f15bb5");
    for (const CoinSymbol& c : lv.coins)
        if (c.symbol == ch) return hex("#ffd60a");
    for (const ClearSymbol& c : lv.clears)
        if (c.symbol == ch) return hex("#80ffdb");
    // Magenta marks a character that is neither a fixed piece nor declared by this level.
    return hex("#ff00ff");
}

std::string piece_glyph(const EditLevel& lv, char ch) {
    switch (ch) {
    case ' ': case '.': case '#': return "";
    case '@': return "@";
    case '=': return "=";
    case ':': return "";
    default: break;
    }
    for (const CoinSymbol& c : lv.coins)
        if (c.symbol == ch) {
            // The amount is cut out of the piece's name: what follows its first 'x' is kept, so a
            // name ending in "x5" gives "x5". With no 'x', npos + 1 wraps to 0 and the whole name
            // follows the "x".
            const std::string n = piece_name(lv, ch);
            return "x" + n.substr(n.find('x') + 1);
        }
    for (const ClearSymbol& c : lv.clears)
        if (c.symbol == ch) return "c" + std::to_string(c.tag);
    return std::string(1, ch);
}

// Equal anchors pin the object to one point of its parent and make size its full extent. Anchors
// that differ stretch it with the parent, and size is then added to that span, which is why
// stretched objects below pass zero or negative sizes.
ss::ObjectRef Impl::make(ss::ObjectRef parent, const std::string& name, ss::vec2 amin, ss::vec2 amax, ss::vec2 pivot,
                         ss::vec2 size, ss::vec2 pos) {
    ss::ObjectRef o = e.create_object(name, parent);
    auto rt = o.add<ui::RectTransform>();
    rt->anchor_min = amin;
    rt->anchor_max = amax;
    rt->pivot = pivot;
    rt->size = size;
    o.set_local_position({pos.x, pos.y, 0.0f});
    return o;
}

ss::Ref<ui::Image> Impl::image(ss::ObjectRef o, ss::Colour c, float radius, float shadow) {
    auto im = o.add<ui::Image>();
    im->colour = c;
    im->radius = radius;
    im->shadow = shadow;
    return im;
}

ss::Ref<ui::Label> Impl::label(ss::ObjectRef o, const std::string& text, float size, ss::Colour c) {
    auto l = o.add<ui::Label>();
    l->text = text;
    l->font_size = size;
    l->colour = c;
    l->shrink_to_fit = true;
    return l;
}

// The one anchor serves as both minimum and maximum and the pivot is the middle, so pos is the
// button's centre measured from that point of the parent.
ss::ObjectRef Impl::button(ss::ObjectRef parent, const std::string& name, const std::string& text, ss::vec2 amin,
                           ss::vec2 size, ss::vec2 pos, ss::Colour c, std::function<void()> click, float font) {
    ss::ObjectRef o = make(parent, name, amin, amin, {0.5f, 0.5f}, size, pos);
    image(o, c, 28.0f, 10.0f);
    label(o, text, font, hex("#ffffff"));
    auto b = o.add<ui::Button>();
    b->on_click = std::move(click);
    // Storing by name lets EditorScreen::button find the object. Reusing a name replaces the
    // earlier entry, so a rebuilt palette button takes over from the one it replaces.
    buttons[name] = o;
    return o;
}

// Runs once, from the screen's constructor. The board's cells are not made here but in
// build_board, which needs board_area to exist and measures it.
void Impl::build() {
    canvas = e.create_object("EditorCanvas");
    canvas.add<ui::Canvas>();
    ss::ObjectRef bg = make(canvas, "Background", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    image(bg, hex("#222a3d"), 0.0f);

    // Header: the name, the verdict and the note line, anchored at the top.
    ss::ObjectRef top = make(canvas, "Top", {0, 1}, {1, 1}, {0.5f, 1.0f}, {0, 270}, {0, 0});
    ss::ObjectRef name = make(top, "Name", {0, 1}, {0, 1}, {0, 1}, {620, 110}, {40, -20});
    name_label = label(name, "", 60.0f, hex("#ffffff"));
    name_label->align = ui::Align::Start;
    // Stretched across the header with 80 units taken off: starting 40 from the left, it also ends
    // 40 short of the right edge.
    ss::ObjectRef verdict = make(top, "Verdict", {0, 1}, {1, 1}, {0, 1}, {-80, 90}, {40, -130});
    verdict_label = label(verdict, "", 64.0f, hex("#ffd166"));
    verdict_label->align = ui::Align::Start;
    ss::ObjectRef note = make(top, "Note", {0, 1}, {1, 1}, {0, 1}, {-80, 56}, {40, -220});
    note_label = label(note, "", 40.0f, hex("#d0d6e6"));
    note_label->align = ui::Align::Start;
    note_label->shadow = false;
    button(top, "Info", "Info", {1, 1}, {170, 110}, {-300, -75}, hex("#3a86ff"), [this] { show_header(); }, 50.0f);
    button(top, "Share", "Share", {1, 1}, {200, 110}, {-115, -75}, hex("#3a86ff"), [this] { share(); }, 50.0f);

    // The board area: the square between the header and the palette.
    board_area = make(canvas, "BoardArea", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -(270 + 660)}, {0, (660 - 270) / 2.0f});

    // The palette: nine buttons a row; the fixed pieces, then the declared symbols.
    palette_root = make(canvas, "Palette", {0, 0}, {1, 0}, {0.5f, 0}, {0, 500}, {0, 150});
    // Must come after the header, because build_palette ends in mark_selected, which writes to
    // note_label.
    build_palette();

    // The tools along the bottom.
    ss::ObjectRef tools = make(canvas, "Tools", {0, 0}, {1, 0}, {0.5f, 0}, {0, 150}, {0, 0});
    struct Tool {
        const char* name;
        const char* text;
        const char* colour;
        std::function<void()> click;
    };
    // The hooks are tested when a button is clicked, not here, so the host can set them after the
    // screen is constructed. Each button gets its own copy of the click function, so this local
    // array may go out of scope.
    const Tool list[] = {
        {"Undo", "Undo", "#5c677d", [this] { s.editor_.undo(); }},
        {"Redo", "Redo", "#5c677d", [this] { s.editor_.redo(); }},
        {"Size", "Size", "#5c677d", [this] { show_size(); }},
        {"Open", "Open", "#5c677d", [this] { if (s.on_open) s.on_open(); }},
        {"Save", "Save", "#5c677d", [this] { if (s.on_save) s.on_save(s.save_text()); }},
        {"Show", "Show", "#ff9f1c", [this] { start_solution(); }},
        {"Play", "Play", "#06d6a0", [this] { if (s.on_play) s.on_play(s.save_text()); }},
    };
    // Seven tools share the 1080 units: each slot is about 154.3 wide, the buttons are 14
    // narrower, and the first two centres fall at about 77 and 231.
    const float w = 1080.0f / float(std::size(list));
    for (size_t i = 0; i < std::size(list); ++i)
        button(tools, list[i].name, list[i].text, {0, 0.5f}, {w - 14.0f, 120.0f}, {w * (float(i) + 0.5f), 0}, hex(list[i].colour),
               list[i].click, 44.0f);
    cursor_frame = make(canvas, "Cursor", {0, 0}, {0, 0}, {0.5f, 0.5f}, {10, 10}, {0, 0});
    image(cursor_frame, hex("#ffffff60"), 6.0f);
    cursor_frame.set_active(false);
    build_panels();
}

// Rebuilds all the buttons from the fixed pieces plus the level's coin and clear symbols. It runs
// at start and again from update when the symbol counts change.
void Impl::build_palette() {
    // Goes from last to first so that removing a child cannot shift the ones still to be visited.
    // Each is also made inactive, which is what mark_selected checks to pass over old buttons.
    for (int i = palette_root.child_count() - 1; i >= 0; --i) {
        palette_root.child(i).set_active(false);
        palette_root.child(i).destroy();
    }
    std::vector<char> chars;
    for (const PaletteEntry& p : palette()) chars.push_back(p.ch);
    for (const CoinSymbol& c : s.editor_.level().coins) chars.push_back(c.symbol);
    for (const ClearSymbol& c : s.editor_.level().clears) chars.push_back(c.symbol);
    palette_chars = chars;
    // Must use the same formula as palette_key in update. If the two differed, the palette would
    // be rebuilt every frame.
    palette_lvl = s.editor_.level().coins.size() + 100 * s.editor_.level().clears.size();
    const int per_row = 9;
    const float cell = 1080.0f / float(per_row);
    // Rounds up: 19 characters give (19 + 8) / 9 = 3 rows. Rows are 120 units high until they no
    // longer fit in the palette's 500, so five rows shrink to 100 each.
    const int rows = int((chars.size() + per_row - 1) / per_row);
    const float row_h = std::min(cell, 500.0f / float(std::max(rows, 1)));
    for (size_t i = 0; i < chars.size(); ++i) {
        const char ch = chars[i];
        const int r = int(i) / per_row, c = int(i) % per_row;
        ss::ObjectRef o = make(palette_root, std::string("palette ") + ch, {0, 1}, {0, 1}, {0.5f, 0.5f}, {cell - 14, row_h - 14},
                               {cell * (float(c) + 0.5f), -row_h * (float(r) + 0.5f)});
        image(o, piece_colour(s.editor_.level(), ch), 18.0f, 6.0f);
        const std::string g = piece_glyph(s.editor_.level(), ch);
        const char* word = ch == '.' ? "floor" : ch == '#' ? "wall" : ch == ' ' ? "empty" : ch == ':' ? "road" : nullptr;
        auto l = label(o, word ? word : g, word ? 30.0f : 48.0f, dark_glyph(ch) ? hex("#202020") : hex("#ffffff"));
        l->shadow = false;
        auto b = o.add<ui::Button>();
        // Captures the character by value, since ch belongs to this turn of the loop and the click
        // comes later.
        b->on_click = [this, ch] { s.select(ch); };
        buttons[std::string("palette ") + ch] = o;
    }
    mark_selected();
}

// Picks the characters written in dark text instead of white. The palette and the board both ask
// here, so a piece's text has the same colour in both.
bool Impl::dark_glyph(char ch) { return std::string_view(".0IT:!BD-").find(ch) != std::string_view::npos || (ch >= 'a' && ch <= 'z'); }

void Impl::mark_selected() {
    for (int i = 0; i < palette_root.child_count(); ++i) {
        ss::ObjectRef o = palette_root.child(i);
        if (!o.active_self()) continue;
        // The button is recognised by its object name, so this prefix has to stay the same as the
        // one build_palette uses.
        const bool on = o.name() == std::string("palette ") + s.selected_;
        if (auto im = o.get<ui::Image>(); !im.empty()) {
            im->shadow = on ? 0.0f : 6.0f;
            o.set_local_scale(on ? ss::vec3(1.12f) : ss::vec3(1.0f));
        }
    }
    const std::string n = piece_name(s.editor_.level(), s.selected_);
    // A piece without a name is shown as its bare character.
    note_label->text = "Drawing: " + (n.empty() ? std::string(1, s.selected_) : n);
}

// Throws away the old grid and makes one object per cell, sized for the level's present width and
// height. Only the geometry is set here; refresh_cells fills in colours and text.
void Impl::build_board() {
    if (!grid.empty()) {
        grid.set_active(false);
        grid.destroy();
    }
    const EditLevel& lv = s.editor_.level();
    bw = lv.width;
    bh = lv.height;
    // The area in reference units: its width 1040, its height what the screen leaves.
    const auto corners = ui_sys->screen_corners(board_area);
    // Converts pixels to reference units: a 540 by 960 screen gives 0.5. The fixed 0.5 covers a UI
    // system that has no width yet and avoids dividing by zero below.
    const float scale = ui_sys->width() > 0 ? std::min(float(ui_sys->width()) / 1080.0f, float(ui_sys->height()) / 1920.0f) : 0.5f;
    const float aw = (corners[1].x - corners[0].x) / scale, ah = (corners[3].y - corners[0].y) / scale;
    // The tighter direction decides, so cells stay square and the whole board fits. With 1040 by
    // 990 units, a board 10 wide and 11 high gets min(104, 90) = 90.
    cell_units = std::min(aw / float(bw), ah / float(bh));
    grid = make(board_area, "Grid", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {cell_units * float(bw), cell_units * float(bh)}, {0, 0});
    image(grid, hex("#141925"), 8.0f, 16.0f);
    cells.clear();
    cells.reserve(size_t(bw) * size_t(bh));
    // The gap shrinks with the cells so that it does not swallow small ones: 3 units above 24, 1
    // above 8, and none at 8 or less.
    const float gap = cell_units > 24.0f ? 3.0f : cell_units > 8.0f ? 1.0f : 0.0f;
    for (int r = 0; r < bh; ++r)
        for (int c = 0; c < bw; ++c) {
            ss::ObjectRef o = make(grid, "c", {0, 1}, {0, 1}, {0.5f, 0.5f}, {cell_units - gap, cell_units - gap},
                                   {cell_units * (float(c) + 0.5f), -cell_units * (float(r) + 0.5f)});
            CellView v;
            v.obj = o;
            v.image = image(o, hex("#000000"), cell_units > 20.0f ? 4.0f : 0.0f);
            v.label = label(o, "", cell_units * 0.62f, hex("#ffffff"));
            v.label->shadow = false;
            cells.push_back(v);
        }
    // Forces a redraw. The key computed in update is a sum of even terms and so is even, while all
    // ones is odd, so the two cannot match.
    shown_rev = ~uint64_t(0);
}

void Impl::refresh_cells() {
    const EditLevel& lv = s.editor_.level();
    // The rebuild has to come first: everything below indexes cells row by row using bw and bh, so
    // those must already match the level.
    if (lv.width != bw || lv.height != bh || grid.empty()) build_board();
    // Notes by cell: errors (red), then warnings (amber).
    std::vector<int> mark(cells.size(), 0);
    // Notes from an older verdict are left out, since they describe another state of the level and
    // their cells might lie outside a board that has since been resized.
    const bool current = s.verdict_current();
    if (current) {
        for (const Note& n : s.verdict_->warnings)
            if (n.on_grid) mark[size_t(n.cell.row * bw + n.cell.col)] = 1;
        // Written after the warnings, so a cell that has both ends up as an error. The index is
        // row * bw + col: row 2, column 3 on a board 10 wide is 23.
        for (const Note& n : s.verdict_->errors)
            if (n.on_grid) mark[size_t(n.cell.row * bw + n.cell.col)] = 2;
    }
    for (int r = 0; r < bh; ++r)
        for (int c = 0; c < bw; ++c) {
            const size_t i = size_t(r * bw + c);
            const char ch = lv.at({c, r});
            CellView& v = cells[i];
            ss::Colour col = piece_colour(lv, ch);
            if (mark[i] == 2) col = glm::mix(col, hex("#ff1f3d"), 0.65f);
            else if (mark[i] == 1) col = glm::mix(col, hex("#ffbe0b"), 0.45f);
            v.image->colour = col;
            v.label->text = mark[i] == 2 ? "!" : piece_glyph(lv, ch);
            v.label->colour = mark[i] == 2 || !dark_glyph(ch) ? hex("#ffffff") : hex("#202020");
        }
    // Painted last so that the previewed position covers the piece and any mark on that cell.
    if (solution_on && solution_cell) {
        const size_t i = size_t(solution_cell->row * bw + solution_cell->col);
        if (i < cells.size()) {
            cells[i].image->colour = hex("#ff5c8a");
            cells[i].label->text = "@";
            cells[i].label->colour = hex("#ffffff");
        }
    }
}

void Impl::refresh_texts() {
    const EditLevel& lv = s.editor_.level();
    name_label->text = lv.name;
    if (!s.verdict_) {
        verdict_label->text = "checking...";
        verdict_label->colour = hex("#9aa5bd");
        return;
    }
    const Verdict& v = *s.verdict_;
    std::string text = v.summary();
    // A verdict for an earlier revision stays visible in brackets until the new one arrives, so
    // the line does not go blank during edits.
    if (!s.verdict_current()) text = "checking...  (" + text + ")";
    verdict_label->text = text;
    switch (v.kind) {
    // A winnable level that has design remarks gets a paler green than one without.
    case Verdict::Kind::winnable: verdict_label->colour = v.design.empty() ? hex("#06d6a0") : hex("#b5e48c"); break;
    case Verdict::Kind::unwinnable: verdict_label->colour = hex("#ff5c6c"); break;
    case Verdict::Kind::invalid: verdict_label->colour = hex("#ff5c6c"); break;
    case Verdict::Kind::too_large: verdict_label->colour = hex("#ffd166"); break;
    }
}

// The note for the cell under the pointer, else the first message.
void Impl::refresh_note(std::optional<Cell> at) {
    if (!message.empty()) {
        note_label->text = message;
        return;
    }
    // While the verdict is out of date the label keeps its last text, such as the "Drawing:" line
    // from mark_selected.
    if (!s.verdict_current()) return;
    const Verdict& v = *s.verdict_;
    // Finds the first note on the pointed cell, or null when no cell is given. An error there
    // beats a warning there; without either, the level's first error, design remark or warning is
    // shown in that order, then the winning swipes.
    auto first_on = [&](const std::vector<Note>& ns) -> const Note* {
        for (const Note& n : ns)
            if (at && n.on_grid && n.cell == *at) return &n;
        return nullptr;
    };
    const Note* n = first_on(v.errors);
    if (!n) n = first_on(v.warnings);
    if (n) note_label->text = n->message;
    else if (!v.errors.empty()) note_label->text = v.errors.front().message;
    else if (!v.design.empty())
        note_label->text = "Design: " + v.design.front() + (v.design.size() > 1 ? " (+" + std::to_string(v.design.size() - 1) + " more)" : "");
    else if (!v.warnings.empty()) note_label->text = v.warnings.front().message;
    else if (v.kind == Verdict::Kind::winnable) note_label->text = "Shortest win: " + solve::spaced(v.swipes);
}

// Maps a screen point in pixels, y up, to a cell, or to nothing outside the grid. Corner 0 is the
// bottom left, 1 the bottom right and 3 the top left.
std::optional<Cell> Impl::cell_at(ss::vec2 p) {
    if (grid.empty()) return std::nullopt;
    const auto k = ui_sys->screen_corners(grid);
    const float w = k[1].x - k[0].x, h = k[3].y - k[0].y;
    if (w <= 0 || h <= 0 || p.x < k[0].x || p.y < k[0].y || p.x >= k[0].x + w || p.y >= k[0].y + h) return std::nullopt;
    // Rows count down from the top, so y is flipped. On a 100 pixel square grid at the origin with
    // 10 by 10 cells, the point (25, 95) gives column 2 and row int(0.5) = 0. A point exactly on
    // the bottom edge gives r == bh, which the next test rejects.
    const int c = int((p.x - k[0].x) / w * float(bw)), r = int((k[0].y + h - p.y) / h * float(bh));
    if (c < 0 || r < 0 || c >= bw || r >= bh) return std::nullopt;
    return Cell{c, r};
}

void Impl::pointer() {
    const ss::InputState& in = e.input();
    if (panel_open()) return;
    if (in.pointer_down && !in.pointer_from_keys) {
        if (auto c = cell_at(in.pointer)) {
            // A press on a cell that holds the chosen piece erases along the drag.
            const char here = s.editor_.level().at(*c);
            // Chosen once at the press and kept for the whole drag, so crossing mixed cells paints
            // one piece throughout instead of toggling each. With floor selected, a press on floor
            // paints empty.
            stroke_char = here == s.selected_ ? (s.selected_ == '.' ? ' ' : '.') : s.selected_;
            s.editor_.begin_stroke();
            s.editor_.paint(*c, stroke_char);
            stroking = true;
            cursor = *c;
            stop_solution();
        }
    } else if (stroking && in.pointer_held) {
        // Leaving the board during a drag only skips painting; the stroke goes on when the pointer
        // returns.
        if (auto c = cell_at(in.pointer)) {
            s.editor_.paint(*c, stroke_char);
            cursor = *c;
        }
    }
    // Tested separately from the press above, so a tap that goes down and up within one frame
    // still closes its stroke. Every begin_stroke needs this matching end_stroke.
    if (stroking && (in.pointer_up || !in.pointer_held)) {
        s.editor_.end_stroke();
        stroking = false;
        spdlog::info("editor: drew '{}' up to cell {},{} (revision {})", stroke_char, cursor.col, cursor.row, s.editor_.revision());
    }
    if (!stroking) hover = cell_at(in.pointer);
}

void Impl::keys() {
    const ss::InputState& in = e.input();
    // Text entry takes all keys first; otherwise typing a "z" or "p" in a field would also undo or
    // start play. An open panel likewise blocks everything but escape.
    if (typing) {
        type_keys();
        return;
    }
    if (panel_open()) {
        if (in.key_pressed("escape")) close_panels();
        return;
    }
    Cell c = cursor;
    if (in.key_pressed("left")) --c.col;
    if (in.key_pressed("right")) ++c.col;
    if (in.key_pressed("up")) --c.row;
    if (in.key_pressed("down")) ++c.row;
    if (c != cursor) {
        // A move past the edge is pulled back: left from column 0 gives -1, which becomes 0.
        cursor = {std::clamp(c.col, 0, bw - 1), std::clamp(c.row, 0, bh - 1)};
        keyboard_cursor = true;
        hover = cursor;
    }
    if (in.key_pressed("space") || in.key_pressed("return")) {
        keyboard_cursor = true;
        s.editor_.place(cursor, s.selected_);
    }
    if (in.key_pressed("backspace") || in.key_pressed("delete")) {
        keyboard_cursor = true;
        s.editor_.place(cursor, '.');
    }
    const auto step = [&](int d) {
        auto it = std::find(palette_chars.begin(), palette_chars.end(), s.selected_);
        int i = it == palette_chars.end() ? 0 : int(it - palette_chars.begin());
        // The size is added before the remainder so that stepping back from the first entry wraps:
        // with 20 entries, (0 - 1 + 20) % 20 = 19. The palette must not be empty. A selected
        // character that is not listed counts as entry 0.
        i = (i + d + int(palette_chars.size())) % int(palette_chars.size());
        s.select(palette_chars[size_t(i)]);
    };
    if (in.key_pressed("[")) step(-1);
    if (in.key_pressed("]")) step(1);
    if (in.key_pressed("z")) s.editor_.undo();
    if (in.key_pressed("y")) s.editor_.redo();
    if (in.key_pressed("h")) start_solution();
    if (in.key_pressed("p") && s.on_play) s.on_play(s.save_text());
}

void Impl::place_cursor() {
    if (!keyboard_cursor || grid.empty() || panel_open()) {
        cursor_frame.set_active(false);
        return;
    }
    cursor_frame.set_active(true);
    const float scale = std::min(float(ui_sys->width()) / 1080.0f, float(ui_sys->height()) / 1920.0f);
    const ss::vec2 p = s.cell_centre(cursor);
    // The canvas's origin is the safe area's bottom left.
    const ss::vec2 origin{ui_sys->safe_area().left, ui_sys->safe_area().bottom};
    // The centre is in screen pixels while the frame's position is in canvas units. At scale 0.5
    // with no safe-area inset, pixel 270 becomes 540.
    cursor_frame.set_local_position({(p.x - origin.x) / scale, (p.y - origin.y) / scale, 0.0f});
    cursor_frame.get<ui::RectTransform>()->size = ss::vec2(cell_units * 1.15f);
}

void Impl::start_solution() {
    // The swipes belong to the revision that was checked, so a verdict that is out of date cannot
    // be replayed on the present level.
    if (!s.verdict_current() || s.verdict_->kind != Verdict::Kind::winnable) {
        say_for(2.0f, "No solution to show: the level is not winnable yet");
        return;
    }
    solution_on = true;
    solution_step = 0;
    solution_timer = 0.0f;
    const level::ParseResult parsed = level::parse_level(s.editor_.level().to_text());
    solution_cells.clear();
    solution_cells.push_back({parsed.level.start.col, parsed.level.start.row});
    // Replays ever longer prefixes from the start, recording where each one ends. Three swipes
    // therefore give four cells: the start and one after each swipe.
    for (size_t k = 1; k <= s.verdict_->swipes.size(); ++k) {
        const solve::Replay r = solve::replay(parsed.level, s.verdict_->swipes.substr(0, k));
        solution_cells.push_back({r.cell.col, r.cell.row});
    }
    solution_rev = s.editor_.revision();
    solution_cell = solution_cells.front();
}

void Impl::stop_solution() {
    solution_on = false;
    solution_cell.reset();
}

void Impl::step_solution(float dt) {
    if (!solution_on) return;
    // An edit during the preview ends it, since the recorded cells belong to the level as it was
    // at the start.
    if (solution_rev != s.editor_.revision()) {
        stop_solution();
        return;
    }
    solution_timer += dt;
    if (solution_timer < 0.6f) return;
    solution_timer = 0.0f;
    ++solution_step;
    // The two extra steps hold the last cell before the preview ends. With three swipes there are
    // four cells: step 3 reaches the last, steps 4 and 5 stay on it, and step 6 stops.
    if (size_t(solution_step) >= solution_cells.size() + 2) {
        stop_solution();
        message.clear();
        return;
    }
    const size_t k = std::min(size_t(solution_step), solution_cells.size() - 1);
    solution_cell = solution_cells[k];
    const std::string& sw = s.verdict_->swipes;
    message = "Solution: " + solve::spaced(sw.substr(0, std::min(k, sw.size()))) + "   (" + std::to_string(std::min(k, sw.size())) +
              " of " + std::to_string(sw.size()) + ")";
    // Longer than the 0.6 seconds between steps, so at normal frame rates the text does not vanish
    // before the next step renews it.
    message_timer = 1.0f;
    // Moving the preview changes neither the level nor the verdict, so the redraw in update has to
    // be forced.
    shown_rev = ~uint64_t(0);
}

void Impl::share() {
    const std::string f = encode_link(s.save_text());
    // An empty result is taken as failure, and the hook is then not called.
    if (f.empty()) {
        say_for(3.0f, "The level is too large to share by link");
        return;
    }
    if (s.on_share) s.on_share(f);
}

void Impl::say_for(float seconds, const std::string& text) {
    message = text;
    message_timer = seconds;
}

EditorScreen::EditorScreen(ss::Engine& e, EditLevel lv) : impl_(std::make_unique<Impl>(*this, e)), e_(e), editor_(std::move(lv)) {
    // The objects are built in the body, not in Impl's constructor, because impl_ is initialised
    // before editor_ and selected_, which build and build_board read. The UI service is needed
    // first, as build_board measures the screen with it.
    impl_->ui_sys = e.service<ui::UiSystem>();
    if (!impl_->ui_sys) throw std::runtime_error("the editor screen needs the UI service");
    impl_->build();
    impl_->build_board();
    impl_->refresh_cells();
}

// Defined here because the header only forward-declares ScreenParts, and unique_ptr needs the
// complete type to destroy it.
EditorScreen::~EditorScreen() = default;

void EditorScreen::select(char ch) {
    // A character this level cannot draw is ignored and the previous selection stays.
    if (!drawable(editor_.level(), ch)) return;
    selected_ = ch;
    spdlog::info("editor: drawing with '{}' ({})", ch, piece_name(editor_.level(), ch));
    impl_->mark_selected();
    impl_->message_timer = 0.0f;
    // Clearing the message lets the "Drawing:" line just written by mark_selected show;
    // refresh_note would otherwise put the message over it.
    impl_->message.clear();
}

void EditorScreen::open(EditLevel lv) {
    editor_.load(std::move(lv));
    impl_->stop_solution();
}

void EditorScreen::say(const std::string& text, float seconds) { impl_->say_for(seconds, text); }

const std::string& EditorScreen::message() const { return impl_->message; }

std::string EditorScreen::save_text() {
    EditLevel lv = editor_.level();
    // Works on a copy, so saving leaves the edited level alone. Unless the verdict is for this
    // revision and winnable, par is written as 0 and not as a number from an earlier state.
    lv.par = verdict_current() && verdict_->kind == Verdict::Kind::winnable ? verdict_->par : 0;
    return lv.to_text();
}

// The order matters: input comes first so that an edit is submitted and drawn in the same frame,
// and the verdict is taken before the cells and texts that show it.
void EditorScreen::update(float dt) {
    Impl& m = *impl_;
    m.pointer();
    m.keys();
    // The initial submitted_ is all ones, so the first update submits the starting level without
    // waiting for an edit.
    if (editor_.revision() != submitted_) {
        worker_.submit(editor_.level(), editor_.revision());
        submitted_ = editor_.revision();
    }
    if (auto v = worker_.take()) {
        // A result older than the one held is dropped, so the displayed verdict cannot go back to
        // an earlier revision.
        if (!verdict_ || v->revision >= verdict_->revision) {
            verdict_ = std::move(*v);
            spdlog::info("editor: verdict for revision {}: {} ({} errors, {:.1f} ms)", verdict_->revision, verdict_->summary(),
                         verdict_->errors.size(), verdict_->ms);
            // The key below may not change by itself: a first verdict for revision 0 adds nothing
            // to it, yet its marks still have to be drawn.
            m.shown_rev = ~uint64_t(0);
        }
    }
    const size_t palette_key = editor_.level().coins.size() + 100 * editor_.level().clears.size();
    if (palette_key != m.palette_lvl) m.build_palette();
    // An undo or a newly opened level can remove the selected coin or clear symbol; the selection
    // then falls back to the wall.
    if (!drawable(editor_.level(), selected_)) select('#');
    m.step_solution(dt);
    if (m.message_timer > 0.0f) {
        m.message_timer -= dt;
        if (m.message_timer <= 0.0f) m.message.clear();
    }
    // Changes with either the level or the verdict: revision 5 with a verdict for 4 gives 28, and
    // 30 once the verdict for 5 arrives. Cells and panels are refreshed only then, while the texts
    // and cursor follow every frame.
    const uint64_t key = editor_.revision() * 4 + (verdict_ ? verdict_->revision * 2 : 0);
    if (key != m.shown_rev || m.grid.empty()) {
        m.refresh_cells();
        m.refresh_panels();
        m.shown_rev = key;
    }
    m.refresh_texts();
    // During a stroke the hover cell is not updated, so the cell last painted is used in its
    // place.
    m.refresh_note(m.stroking ? std::optional<Cell>(m.cursor) : m.hover);
    m.place_cursor();
}

// The reverse of cell_at: on its example grid, column 2 and row 0 give back (25, 95). Without a
// grid the result is the origin, which is not a cell's position.
ss::vec2 EditorScreen::cell_centre(Cell c) {
    Impl& m = *impl_;
    if (m.grid.empty()) return {0, 0};
    const auto k = m.ui_sys->screen_corners(m.grid);
    const float w = (k[1].x - k[0].x) / float(m.bw), h = (k[3].y - k[0].y) / float(m.bh);
    return {k[0].x + w * (float(c.col) + 0.5f), k[3].y - h * (float(c.row) + 0.5f)};
}

float EditorScreen::cell_pixels() {
    Impl& m = *impl_;
    if (m.grid.empty()) return 0.0f;
    const auto k = m.ui_sys->screen_corners(m.grid);
    return (k[1].x - k[0].x) / float(m.bw);
}

ss::ObjectRef EditorScreen::button(const std::string& name) {
    auto it = impl_->buttons.find(name);
    // An unknown name gives an empty reference, so callers have to check before using it.
    return it == impl_->buttons.end() ? ss::ObjectRef{} : it->second;
}

// Builds its own canvas and uses nothing of EditorScreen, so it can be put into a different engine
// from the editor's.
ss::ObjectRef add_play_test_back_button(ss::Engine& e, bool& clicked) {
    ss::ObjectRef root = e.create_object("EditorBack");
    root.add<ui::Canvas>()->sort_order = 1000;
    ss::ObjectRef b = e.create_object("Back", root);
    auto rt = b.add<ui::RectTransform>();
    rt->anchor_min = rt->anchor_max = {0.5f, 0.0f};
    rt->pivot = {0.5f, 0.0f};
    rt->size = {420, 120};
    b.set_local_position({0, 200, 0});
    auto im = b.add<ui::Image>();
    im->colour = {0.16f, 0.2f, 0.3f, 0.85f};
    im->radius = 40.0f;
    auto l = b.add<ui::Label>();
    l->text = "Back to editor";
    l->font_size = 48.0f;
    // The click only ever sets the flag to true; resetting it and removing the returned canvas are
    // left to the caller.
    b.add<ui::Button>()->on_click = [&clicked] { clicked = true; };
    return root;
}

}  // namespace game::editor
