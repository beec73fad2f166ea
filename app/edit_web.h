// The level editor in the web page (index.html?edit, or an address whose
// fragment is a share link, #level=…): the same editor screen as
// `slidestack edit`, in an engine of its own, one frame per call of the
// page's frame callback. "My levels" are files in the persistent save
// folder (copied to IndexedDB like the store, so they survive reloads);
// Share puts the level's link in the address bar. A link that cannot be
// opened leaves the editor on a new board with a message saying why, and
// changes nothing stored. Play runs the level in the real game on a fresh
// in-memory store and comes back to the editor when it is won or lost, or
// on Back.
#pragma once

#include "app/context.h"
#include "app/window.h"

#include <nlohmann/json.hpp>

namespace app {

// True when the page's address asks for the editor.
bool web_wants_editor();
// Builds the editor in `window` (opening the address's link, if any).
void start_web_editor(Context& ctx, GameWindow& window);
// One frame of the editor (or of its play-test); `dt` in seconds.
void web_editor_frame(float dt);
// The editor for the page's tests: active, verdict, revision, board rows,
// where cell 0,0 is and the cell size (CSS pixels from the top left),
// buttons, the last share fragment, the message shown, play-test state.
nlohmann::json web_editor_query();

}  // namespace app
