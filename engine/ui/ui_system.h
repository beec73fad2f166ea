// The UI service: lays out the canvases, takes the pointer presses that land
// on UI elements and builds the quads the renderer draws on top of the scene.
//
// Ownership: the runtime (or a test) owns the UiSystem; it sets itself as the
// engine's UiSystem service and adds itself to the engine's systems, and
// removes itself in its destructor. It owns the font and the loaded images.
//
// Input: in the engine's input phase, a pointer press on a Button, a Slider or
// an Image with `raycast` is taken by the UI: input().pointer_down is cleared
// for that frame, so no gameplay component sees the press start (no swipe).
// A button clicks on release while the pointer is still over it. A press
// made by a key (arrows, WASD: a press at the screen centre) never presses
// a button and is dropped where a blocking surface lies under the centre
// (covered()), so keys are blocked by the same panels as the pointer.
//
// Drawing: an object is drawn and hit only once every enabled component on
// it and above it has had its first frame (Component::started). A panel
// shown in the middle of a frame (by a routine, a button) therefore appears
// in the next frame, after the components that fill its labels have run,
// and never shows the values its layout was written with.
//
// Screen: pixels of the drawable, x right, y up (the engine's input space).
// The desktop sets the size each frame and the safe-area insets once (a
// setting); headless runs keep 540x960.
#pragma once

#include "engine/ui/font.h"
#include "engine/ui/ui.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace ss::ui {

struct UiDef {
    std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::string image_dir;  // folder of the Image textures (PNG)
    int width = 540, height = 960;
};

// Insets of the screen that the canvases keep clear (notches, home bars), pixels.
struct SafeArea {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};

// One textured or shaped quad in screen pixels: the corner `origin` and the
// two edges; a point is origin + u * axis_x + v * axis_y for u, v in 0..1.
struct UiQuad {
    enum Kind : int { Shape = 0, Text = 1, Picture = 2 };
    vec2 origin{0.0f}, axis_x{0.0f}, axis_y{0.0f};
    vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};  // u0, v0, u1, v1
    Colour colour{1.0f};
    Kind kind = Shape;
    float radius = 0.0f;    // Shape: corner radius, screen pixels
    float softness = 0.0f;  // Shape: blur, screen pixels; Text: extra edge width (shadows)
    int texture = 0;        // Picture: image id (image(id)); else the font atlas
};

// One element as it is drawn: its rect and, for a label with text, the box
// the text takes on the screen (capitals' top to descenders' bottom, its
// lines' drawn width), after the label shrank it to fit.
struct UiElement {
    ObjectRef obj;
    std::array<vec2, 4> corners{};  // its rect: bottom-left, bottom-right, top-right, top-left
    bool image = false;             // has an enabled Image
    bool text = false;              // has an enabled Label with text; text_min/max are set
    vec2 text_min{0.0f}, text_max{0.0f};  // the text's screen box (axis-aligned)
    std::array<vec2, 4> text_corners{};   // the same box turned with the element (as corners)
    float text_scale = 1.0f;        // drawn size / font_size (below 1: shrunk to fit)
    int order = 0;                  // drawing order (later draws over earlier)
};

struct UiImage {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top
    bool ok = false;
    uint32_t version = 0;       // changes whenever the pixels are replaced (set_image)
};

class UiSystem : public System {
public:
    UiSystem(Engine& e, UiDef def = {});
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The screen the canvases fill, pixels.
    void set_screen(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    void set_safe_area(SafeArea a) { safe_ = a; }
    const SafeArea& safe_area() const { return safe_; }
    // A strip along the bottom of the safe area, in screen pixels, kept clear
    // by every canvas but those with `covers_reserved` (0: none). The ads
    // overlay reserves its banner's height while a banner shows, so no
    // control of the game sits under it.
    void set_reserved_bottom(float pixels) { reserved_bottom_ = std::max(pixels, 0.0f); }
    float reserved_bottom() const { return reserved_bottom_; }
    // Screen pixels per reference unit of a canvas, as it is laid out now.
    float canvas_scale(const Canvas& c) const;

    // Builds this frame's quads, in drawing order (cleared first).
    void build(std::vector<UiQuad>& out);
    const Font& font() const { return *font_; }
    // An image by id (1-based, as in UiQuad::texture); nullptr when unknown.
    const UiImage* image(int id) const;
    // Gives the image of that name (an Image's `texture`) these pixels
    // (width x height RGBA, rows from the top), in place of its file or of
    // the pixels it had: pictures the game draws itself. Returns its id.
    int set_image(const std::string& name, int width, int height, std::vector<uint8_t> rgba);

    // Where an element is: the screen point at the centre of its rect
    // (tests press there), and its four corners (bottom-left, bottom-right,
    // top-right, top-left). Throws MissingReference for a dead object;
    // an object under no canvas gives the screen centre.
    vec2 screen_centre(ObjectRef obj);
    std::array<vec2, 4> screen_corners(ObjectRef obj);
    // Every element drawn now, in drawing order (lays the canvases out).
    std::vector<UiElement> elements();
    // True when the object is drawn now (shown, under a canvas, started).
    bool drawn(ObjectRef obj);
    // The topmost element under a screen point that takes the pointer; empty if none.
    ObjectRef hit(vec2 screen_point);
    // True when a blocking surface (an Image with `raycast`: a panel's
    // backdrop, a card, an advertisement) lies under a screen point, whatever
    // is drawn over it; buttons alone do not block.
    bool covered(vec2 screen_point);
    // True while the UI holds the pointer (a press that started on an element).
    bool pointer_captured() const { return !captured_.empty(); }

    // Called by Canvas when it is created and destroyed.
    void track(Canvas& c);
    void untrack(Canvas& c);

    void input(Engine& e) override;

private:
    struct Node;
    void layout();
    void layout_tree(Handle obj, const glm::mat3& parent, vec2 parent_size, bool canvas_root, bool waiting);
    struct TextLayout;
    bool text_layout(const Node& n, TextLayout& t) const;
    int image_id(const std::string& name);
    void emit(const Node& n, std::vector<UiQuad>& out);

    Engine& engine_;
    UiDef def_;
    std::unique_ptr<Font> font_;
    int width_, height_;
    struct Area { float x0, y0, w, h; };
    Area area_of(const Canvas& c) const;
    SafeArea safe_;
    float reserved_bottom_ = 0.0f;
    std::vector<Node> nodes_;
    std::vector<Handle> canvases_;
    std::vector<std::unique_ptr<UiImage>> images_;
    ObjectRef captured_;
};

// Presses a button headlessly, as a click on it would: true when its method
// ran. False (with a log line) when the object has no Button, is inactive or
// the button is not interactable.
bool press(Engine& e, ObjectRef button);

}  // namespace ss::ui
