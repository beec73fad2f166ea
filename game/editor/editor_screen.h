// The level editor's screen: a code-built UI in an engine of its own (no
// scene, no physics), shared by the desktop window and the web page.
//
//   +----------------------------------+
//   | name              [Info] [Share] |   header line and form, share link
//   | winnable in 5 swipes             |   the verdict (green, red, amber)
//   | the note of the cell under hand  |   an error or a design warning
//   |                                  |
//   |         top view of the          |   tap to place the chosen piece,
//   |           board grid             |   drag to paint; a press on a cell
//   |                                  |   that holds the chosen piece erases
//   | [.] [#] [ ] [@] [0] [1] [2] ...  |   the palette: every piece
//   | [Undo][Redo][Size][Play][Show].. |   the tools
//   +----------------------------------+
//
// Keyboard: arrows move the cursor, space or return places, backspace or
// delete erases, [ and ] step through the palette, z undoes, y redoes,
// p plays, h shows the solution.
//
// The screen owns the Editor and a VerdictWorker; after every edit it hands
// the level to the worker and shows the verdict when it comes back (the
// errors and warnings on their cells). What the screen cannot do alone
// (write a file, run the game, show a link) goes through the hooks, which
// the host (app/cmd_edit.cpp, app/main_web.cpp) sets.
#pragma once

#include "engine/core/engine.h"
#include "game/editor/editor_model.h"
#include "game/editor/verdict.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ss::ui { class UiSystem; class Label; class Image; }

namespace game::editor {

struct ScreenParts;  // editor_screen_impl.h

class EditorScreen {
public:
    // Builds the screen's objects in `e`, which must have a UiSystem service.
    EditorScreen(ss::Engine& e, EditLevel lv);
    ~EditorScreen();
    EditorScreen(const EditorScreen&) = delete;
    EditorScreen& operator=(const EditorScreen&) = delete;

    // Call once per frame after Engine::frame: reads the pointer and keys of
    // that frame, picks up a finished verdict, steps the solution preview.
    void update(float dt);

    Editor& editor() { return editor_; }
    const std::optional<Verdict>& verdict() const { return verdict_; }
    // True when the verdict shown is for the level as it is now.
    bool verdict_current() const { return verdict_ && verdict_->revision == editor_.revision(); }
    char selected() const { return selected_; }
    void select(char ch);
    // Replaces the level (opening a file or a link): one undo step.
    void open(EditLevel lv);
    // A line under the verdict for the host's messages ("saved levels/a.level"),
    // shown for `seconds`; message() is the line shown now, if any.
    void say(const std::string& text, float seconds = 4.0f);
    const std::string& message() const;

    // The level's text as saved: with `par` set from the verdict when it is winnable.
    std::string save_text();

    // Hooks for the host; a button whose hook is unset is not shown.
    std::function<void(const std::string& text)> on_save;     // write the text
    std::function<void()> on_open;                            // offer levels to open
    std::function<void(const std::string& text)> on_play;     // play-test from the start
    std::function<void(const std::string& fragment)> on_share;  // show or copy the link

    // A panel listing choices (file names); `pick` gets the one tapped.
    void show_choices(const std::string& title, const std::vector<std::string>& items,
                      std::function<void(const std::string&)> pick);

    // Where a cell is on the screen (centre, pixels, y up) and its size;
    // for tests that tap cells, and for the host's log.
    ss::vec2 cell_centre(Cell c);
    float cell_pixels();
    // The tool and palette buttons by name ("Undo", "Play", "palette #"), for tests.
    ss::ObjectRef button(const std::string& name);

private:
    std::unique_ptr<ScreenParts> impl_;
    ss::Engine& e_;
    Editor editor_;
    VerdictWorker worker_;
    std::optional<Verdict> verdict_;
    char selected_ = '#';
    uint64_t submitted_ = ~uint64_t(0);
    friend struct ScreenParts;
};

// The colour a piece is drawn with in the top view, and its glyph.
ss::Colour piece_colour(const EditLevel& lv, char ch);
std::string piece_glyph(const EditLevel& lv, char ch);

// A "Back to editor" button drawn over the game's own screens during a
// play-test: bottom centre, above the banner's strip, clear of the game's top
// bar (level label, settings, coins) and corner buttons. A click sets
// `clicked`, which must outlive the button. Returns the button's canvas.
ss::ObjectRef add_play_test_back_button(ss::Engine& e, bool& clicked);

}  // namespace game::editor
