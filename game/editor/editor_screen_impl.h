// The editor screen's inner parts, shared by editor_screen.cpp (board,
// palette, tools, pointer, keys) and editor_panels.cpp (header form, board
// size, choices). Not part of the module's interface.
#pragma once

#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "game/editor/editor_screen.h"

#include <map>

namespace game::editor {

// A colour from "#rrggbb" (white when the text is not one).
inline ss::Colour hex(const char* s) {
    // The parser's result is not checked, so this starting white is what callers get for text that
    // is not a colour.
    ss::Colour c{1.0f};
    ss::parse_hex_colour(s, c);
    return c;
}

// Keeps one cell's object together with its image and label, so code that redraws a cell need not
// look the parts up by name.
struct CellView {
    ss::ObjectRef obj;
    ss::Ref<ss::ui::Image> image;
    ss::Ref<ss::ui::Label> label;
};

// Holds the screen and the engine by reference, so both must outlive this object.
struct ScreenParts {
    ScreenParts(EditorScreen& screen, ss::Engine& engine) : s(screen), e(engine) {}
    EditorScreen& s;
    ss::Engine& e;
    // The constructor leaves this null, so it has to be set before anything goes through it.
    ss::ui::UiSystem* ui_sys = nullptr;

    ss::ObjectRef canvas, board_area, grid, palette_root, cursor_frame;
    ss::Ref<ss::ui::Label> name_label, verdict_label, note_label;
    // Looking up a missing name with operator[] adds an empty reference to the map; use find()
    // when the name may be absent.
    std::map<std::string, ss::ObjectRef> buttons;
    std::vector<CellView> cells;
    std::vector<char> palette_chars;
    size_t palette_lvl = 0;
    int bw = 0, bh = 0;
    int screen_w = 0, screen_h = 0;
    float cell_units = 0.0f;
    // Starts at the largest 64-bit value, which a revision counted up from zero will not reach, so
    // no level counts as shown yet.
    uint64_t shown_rev = ~uint64_t(0);

    // Pointer and keyboard.
    bool stroking = false;
    char stroke_char = '#';
    Cell cursor;
    std::optional<Cell> hover;
    bool keyboard_cursor = false;

    // The solution preview: the cells the character stands on after each swipe.
    bool solution_on = false;
    int solution_step = 0;
    float solution_timer = 0.0f;
    uint64_t solution_rev = 0;
    std::vector<Cell> solution_cells;
    std::optional<Cell> solution_cell;

    std::string message;
    float message_timer = 0.0f;

    // Panels (editor_panels.cpp).
    ss::ObjectRef header_panel, size_panel, choice_panel;
    ss::ObjectRef choice_list;
    std::vector<std::string> choice_items;
    // Empty until a list is given its handler; calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(const std::string&)> choice_pick;
    std::map<std::string, ss::Ref<ss::ui::Label>> fields;
    bool typing = false;
    std::string typed;

    ss::ObjectRef make(ss::ObjectRef parent, const std::string& name, ss::vec2 amin, ss::vec2 amax, ss::vec2 pivot, ss::vec2 size,
                       ss::vec2 pos);
    ss::Ref<ss::ui::Image> image(ss::ObjectRef o, ss::Colour c, float radius, float shadow = 0.0f);
    ss::Ref<ss::ui::Label> label(ss::ObjectRef o, const std::string& text, float size, ss::Colour c);
    // The click handler runs after this call has returned, so anything it captures by reference
    // must live as long as the button.
    ss::ObjectRef button(ss::ObjectRef parent, const std::string& name, const std::string& text, ss::vec2 anchor, ss::vec2 size,
                         ss::vec2 pos, ss::Colour c, std::function<void()> click, float font = 48.0f);

    void build();
    void build_palette();
    void build_board();
    void build_panels();
    static bool dark_glyph(char ch);
    void mark_selected();
    void refresh_cells();
    void refresh_texts();
    void refresh_note(std::optional<Cell> at);
    void refresh_panels();
    // The result is empty when the point is on no cell, so test it before use.
    std::optional<Cell> cell_at(ss::vec2 p);
    void pointer();
    void keys();
    void type_keys();
    void place_cursor();
    void start_solution();
    void stop_solution();
    void step_solution(float dt);
    void share();
    void say_for(float seconds, const std::string& text);

    bool panel_open() const;
    void close_panels();
    void show_header();
    void show_size();
    void show_choices(const std::string& title, const std::vector<std::string>& items, std::function<void(const std::string&)> pick);
};
using Impl = ScreenParts;

}  // namespace game::editor
