// UI components: the parts of a screen, placed in the layouts like any other
// component. No GL here: UiSystem (ui_system.h) lays them out, takes the
// pointer presses that land on them and hands a list of quads to the renderer.
//
//   Canvas         root of a screen. Its rect is the safe area of the screen;
//                  its unit is one pixel of the 1080x1920 reference screen,
//                  scaled by min(width / 1080, height / 1920), so everything
//                  keeps its proportions and the anchors follow the edges.
//                  Canvases draw in `sort_order`, then in creation order.
//                  While the UI reserves a strip along the bottom (the
//                  place of an advertising banner, UiSystem::set_reserved_bottom)
//                  a canvas ends above it, unless `covers_reserved` is set
//                  (the canvas that draws the strip's own content).
//   RectTransform  where an element sits in its parent's rect: `anchor_min`
//                  and `anchor_max` (0..1 of the parent, x right, y up),
//                  `pivot` (0..1 of the own rect), `size` (reference pixels
//                  added to the anchors' span: with equal anchors it is the
//                  size). The object's local position (x, y) is the pivot's
//                  offset from its anchor point, its local scale (x, y)
//                  scales around the pivot and its rotation about z turns
//                  around it, so moving, scaling and rotating tweens work
//                  on UI objects. An object without one fills its parent.
//   Image          a filled rect: `colour`, rounded corners (`radius`,
//                  reference pixels), an optional PNG `texture` (file in the
//                  UI's image folder) with nine-slice `border` (left, bottom,
//                  right, top in image pixels), a soft `shadow` under it.
//                  `raycast` makes it catch the pointer (a modal backdrop).
//   Label          text in DejaVu Sans Bold: `text`, `font_size` (reference
//                  pixels from ascender to descender; capitals are about
//                  0.63 of it), `colour`, `align` / `valign`,
//                  a soft drop `shadow`. With `shrink_to_fit` (on unless
//                  a layout turns it off) text wider or taller than the
//                  rect is drawn smaller, so that it stays inside it.
//   Button         on release over it (pressed over it as well) calls
//                  `method` of a component on `target` (this object when
//                  unset; the first component whose class registers that
//                  method, or the one of class `component`). A method that
//                  takes an int gets `argument`. While held it shrinks to
//                  `pressed_scale` and its Image darkens by `pressed_tint`.
//   Slider         `value` between `min_value` and `max_value`; its `fill`
//                  object's anchor_max.x follows the value, its `handle`
//                  object's anchors sit at the value. Dragging changes it
//                  when `interactable`.
//
// Showing and hiding is object activation: inactive objects are neither drawn
// nor hit. Children draw over their parent, later siblings over earlier ones.
#pragma once

#include "engine/core/engine.h"

#include <functional>
#include <string>

namespace ss::ui {

enum class Align : int32_t { Start = 0, Centre = 1, End = 2 };  // left/bottom, centre, right/top

class Canvas : public Component {
public:
    vec2 reference{1080.0f, 1920.0f};  // reference screen, pixels
    int32_t sort_order = 0;            // higher draws later (on top)
    bool covers_reserved = false;      // fills the reserved bottom strip too

    void on_create() override;   // joins the engine's UiSystem
    void on_destroy() override;
};

class RectTransform : public Component {
public:
    vec2 anchor_min{0.5f};
    vec2 anchor_max{0.5f};
    vec2 pivot{0.5f};
    vec2 size{100.0f};
};

class Image : public Component {
public:
    Colour colour{1.0f};
    float radius = 0.0f;         // corner radius, reference pixels
    std::string texture;         // PNG in the image folder; empty: plain colour
    vec4 border{0.0f};           // nine-slice borders in image pixels: left, bottom, right, top
    float shadow = 0.0f;         // soft shadow below, reference pixels of blur (0: none)
    Colour shadow_colour{0.0f, 0.0f, 0.0f, 0.25f};
    bool raycast = false;        // catches the pointer so nothing below (or the game) gets it
};

class Label : public Component {
public:
    std::string text;
    float font_size = 64.0f;     // reference pixels
    Colour colour{1.0f};
    Align align = Align::Centre;   // horizontal
    Align valign = Align::Centre;  // vertical
    bool shadow = true;          // soft drop shadow below right
    Colour shadow_colour{0.0f, 0.0f, 0.0f, 0.35f};
    vec2 shadow_offset{4.0f, -6.0f};  // reference pixels
    bool shrink_to_fit = true;   // smaller type when the text is wider or taller than the rect
    float line_spacing = 1.2f;   // line height / font size

    void set_text(std::string t) { text = std::move(t); }
};

class Button : public Component {
public:
    ObjectRef target;            // object holding the method's component; unset: this object
    std::string component;       // class name; empty: the first component that has `method`
    std::string method;          // registered button method
    int32_t argument = 0;        // passed to a method that takes an int
    bool interactable = true;
    float pressed_scale = 0.94f;
    float pressed_tint = 0.85f;  // Image colour factor while held
    // Called on a click after the method (for code-built screens); not a layout field.
    std::function<void()> on_click;

    bool held() const { return held_; }
    int click_count() const { return clicks_; }
    // Calls the bound method (and on_click) now, inside the engine's catch
    // boundary; false when not interactable or when the method is not found.
    bool click();

private:
    friend class UiSystem;
    bool held_ = false;
    int clicks_ = 0;
};

class Slider : public Component {
public:
    float value = 0.0f;
    float min_value = 0.0f;
    float max_value = 1.0f;
    ObjectRef fill;              // its RectTransform's anchor_max.x follows the value
    ObjectRef handle;            // its RectTransform's anchors sit at the value
    bool interactable = false;

    // Sets the value, kept within [min_value, max_value].
    void set_value(float v);
    // 0..1 along the range (0 when the range is empty).
    float normalized() const;
};

// Registers Canvas, RectTransform, Image, Label, Button and Slider with their layout fields.
void register_ui_components(Registry& r);

}  // namespace ss::ui
