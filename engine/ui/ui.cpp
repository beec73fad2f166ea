/*
 * Gives the UI components their behaviour and makes them known to the component registry. A canvas
 * enters and leaves the UiSystem's tracking as it is created and destroyed. A button click runs up
 * to two handlers in order, the bound method and then the on_click callback, each under its own
 * engine guard. A slider keeps its value in range and turns it into a 0..1 fraction.
 */
#include "engine/ui/ui.h"

#include "engine/ui/ui_system.h"

namespace ss::ui {

void Canvas::on_create() {
    // An engine without a UiSystem is accepted: the canvas then simply goes untracked.
    if (auto* ui = engine().service<UiSystem>()) ui->track(*this);
}

void Canvas::on_destroy() {
    if (auto* ui = engine().service<UiSystem>()) ui->untrack(*this);
}

bool Button::click() {
    if (!interactable || !enabled) return false;
    Engine& e = engine();
    bool ran = false;
    if (!method.empty()) {
        e.guard("Button", "click", [&] {
            // An unset target means the button's own object, so a method beside the button needs
            // no reference.
            const ObjectRef t = target.empty() ? object() : target;
            Component* found = nullptr;
            for (Component* c : t.components()) {  // throws MissingReference for a dead target
                const ComponentClass& cls = c->component_class();
                if (!component.empty() && cls.name != component) continue;
                // A component lacking the method is passed over even if its class matches; the
                // first one that has it wins.
                if (cls.method(method)) { found = c; break; }
            }
            if (!found) {
                spdlog::error("Button '{}': no component{}{} on '{}' has the button method '{}'", object().name(),
                              component.empty() ? "" : " of class ", component, t.name(), method);
                return;
            }
            // Counted before the call, so the method already sees this click in click_count().
            ++clicks_;
            ran = e.invoke(*found, method, argument);
        });
    }
    if (on_click) {
        if (method.empty()) ++clicks_;
        // The guard stands left of || on purpose: with ran first, a successful method would
        // short-circuit and on_click would never run.
        ran = e.guard("Button", "on_click", [&] { on_click(); }) || ran;
    }
    return ran;
}

void Slider::set_value(float v) {
    // Ordering the bounds allows a reversed range, since std::clamp is undefined when low exceeds
    // high: with min 10 and max 0, 12 becomes 10.
    value = std::clamp(v, std::min(min_value, max_value), std::max(min_value, max_value));
}

float Slider::normalized() const {
    const float span = max_value - min_value;
    // A near-zero span would make the division below meaningless or infinite.
    if (std::fabs(span) < 1e-12f) return 0.0f;
    // Reversed ranges work too: min 10, max 0, value 7 gives -3 / -10 = 0.3. The clamp matters
    // because value is public and can be set without set_value().
    return std::clamp((value - min_value) / span, 0.0f, 1.0f);
}

void register_ui_components(Registry& r) {
    r.add<Canvas>("Canvas")
        .field("reference", &Canvas::reference)
        .field("sort_order", &Canvas::sort_order)
        .field("covers_reserved", &Canvas::covers_reserved);
    r.add<RectTransform>("RectTransform")
        .field("anchor_min", &RectTransform::anchor_min)
        .field("anchor_max", &RectTransform::anchor_max)
        .field("pivot", &RectTransform::pivot)
        .field("size", &RectTransform::size);
    r.add<Image>("Image")
        .field("enabled", &Image::enabled)
        .field("colour", &Image::colour)
        .field("radius", &Image::radius)
        .field("texture", &Image::texture)
        .field("border", &Image::border)
        .field("shadow", &Image::shadow)
        .field("shadow_colour", &Image::shadow_colour)
        .field("raycast", &Image::raycast);
    r.add<Label>("Label")
        .field("enabled", &Label::enabled)
        .field("text", &Label::text)
        .field("font_size", &Label::font_size)
        .field("colour", &Label::colour)
        .field("align", &Label::align)
        .field("valign", &Label::valign)
        .field("shadow", &Label::shadow)
        .field("shadow_colour", &Label::shadow_colour)
        .field("shadow_offset", &Label::shadow_offset)
        .field("shrink_to_fit", &Label::shrink_to_fit)
        .field("line_spacing", &Label::line_spacing);
    r.add<Button>("Button")
        .field("enabled", &Button::enabled)
        .field("target", &Button::target)
        .field("component", &Button::component)
        .field("method", &Button::method)
        .field("argument", &Button::argument)
        .field("interactable", &Button::interactable)
        .field("pressed_scale", &Button::pressed_scale)
        .field("pressed_tint", &Button::pressed_tint);
    r.add<Slider>("Slider")
        .field("enabled", &Slider::enabled)
        .field("value", &Slider::value)
        .field("min_value", &Slider::min_value)
        .field("max_value", &Slider::max_value)
        .field("fill", &Slider::fill)
        .field("handle", &Slider::handle)
        .field("interactable", &Slider::interactable);
}

}  // namespace ss::ui
