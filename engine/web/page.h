// The web page around the game (web/index.html): what the page is, as the
// game needs it each frame, and what the game tells the page.
//
// The canvas fills the page's visual viewport; the game draws at CSS pixels
// times the device pixel ratio. The safe-area insets are the browser's
// env(safe-area-inset-*) (notches, home bars), read by the page's script.
#pragma once

#include <string>

namespace ss::web {

struct PageView {
    int width = 0, height = 0;  // CSS pixels of the page's viewport
    float pixel_ratio = 1.0f;   // device pixels per CSS pixel
    float inset_left = 0.0f, inset_right = 0.0f, inset_top = 0.0f, inset_bottom = 0.0f;  // CSS pixels
};

// The page's view now (cheap: a few DOM reads).
PageView read_page_view();

// Options given in the page's address (index.html?shadow=1024&pixels=0):
// the side of the renderer's shadow map in texels (0: no shadows) and the
// most pixels the scene is drawn with (0: the screen's own); -1 when not given.
struct PageOptions {
    int shadow_size = -1;
    int pixel_budget = -1;
};
PageOptions read_page_options();

// Tells the page a frame was drawn, with the milliseconds the game spent on
// it (update + draw calls); the first call marks the first drawn frame.
void report_frame(double work_ms);

// Shows a message over the canvas (a start-up failure the player must see).
void show_error(const std::string& message);

}  // namespace ss::web
