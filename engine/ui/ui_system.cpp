/*
 * Turns the canvases and the objects below them into a flat list of placed nodes, and answers
 * drawing, hit tests and input from that list. layout() rebuilds nodes_ with each parent before
 * its children, so forwards it is the drawing order and backwards the hit order. Drawing and
 * elements() share text_layout(), which keeps the reported text box in step with the glyphs. Nodes
 * hold raw component pointers, so they are good only right after a layout. A press taken by the UI
 * stays in captured_ across input() calls until it ends.
 */
#include "engine/ui/ui_system.h"

#include <stb_image.h>

#include <filesystem>

namespace ss::ui {

namespace {

glm::mat3 translate2(vec2 t) {
    glm::mat3 m(1.0f);
    m[2] = glm::vec3(t, 1.0f);
    return m;
}
glm::mat3 scale2(vec2 s) {
    glm::mat3 m(1.0f);
    m[0][0] = s.x;
    m[1][1] = s.y;
    return m;
}
glm::mat3 rotate2(float radians) {
    glm::mat3 m(1.0f);
    const float c = std::cos(radians), s = std::sin(radians);
    m[0] = glm::vec3(c, s, 0.0f);
    m[1] = glm::vec3(-s, c, 0.0f);
    return m;
}
// The 1 lets the translation act on a point; apply_dir passes 0, so a direction is turned and
// scaled but not moved.
vec2 apply(const glm::mat3& m, vec2 p) { return vec2(m * glm::vec3(p, 1.0f)); }
vec2 apply_dir(const glm::mat3& m, vec2 d) { return vec2(m * glm::vec3(d, 0.0f)); }

// The component of exactly class T on an object, by class key (no dynamic_cast).
template <class T>
T* own(ObjectData& d) {
    const void* key = type_key<T>();
    // A component of a class derived from T does not match; the first live match wins, and null
    // means none.
    for (auto& c : d.components)
        if (c->alive() && c->component_class().key == key) return static_cast<T*>(c.get());
    return nullptr;
}

UiQuad quad(const glm::mat3& m, vec2 corner, vec2 size) {
    UiQuad q;
    q.origin = apply(m, corner);
    q.axis_x = apply_dir(m, vec2(size.x, 0.0f));
    q.axis_y = apply_dir(m, vec2(0.0f, size.y));
    return q;
}

}  // namespace

struct UiSystem::Node {
    Handle obj;
    glm::mat3 m{1.0f};   // local rect (0..size, reference units) to screen pixels
    vec2 size{0.0f};
    float px = 1.0f;     // screen pixels per local unit
    Image* image = nullptr;
    Label* label = nullptr;
    Button* button = nullptr;
    Slider* slider = nullptr;
    bool waiting = false;  // it or an object above it has a component before its first frame
    // A slider that is not interactable still takes the press, so nothing behind it receives one.
    bool takes_pointer() const {
        return !waiting && ((button && button->enabled && button->interactable) || (slider && slider->enabled) ||
               (image && image->enabled && image->raycast));
    }
};

// Where a label's lines go, in its rect's units.
struct UiSystem::TextLayout {
    // Views into the label's own text, so they are void once that text changes.
    std::vector<std::string_view> lines;
    float fs = 0.0f;     // drawn font size
    float lh = 0.0f;     // line height
    float base0 = 0.0f;  // baseline of the first line
    float x(const Font& f, const Label& lb, std::string_view line, float width) const {
        const float w = f.line_width(line) * fs;
        return lb.align == Align::Start ? 0.0f : lb.align == Align::End ? width - w : (width - w) * 0.5f;
    }
};

namespace {

// True while a component of the object has not had its first frame.
bool has_unstarted(const ObjectData& d) {
    for (const auto& c : d.components)
        if (c->alive() && c->enabled && !c->started()) return true;
    return false;
}

}  // namespace

UiSystem::UiSystem(Engine& e, UiDef def)
    : engine_(e), def_(std::move(def)), font_(std::make_unique<Font>(def_.font)), width_(def_.width), height_(def_.height) {
    // Not fatal: text_layout() checks ok() again, and shapes and pictures still draw.
    if (!font_->ok()) spdlog::error("ui: {}; labels are not drawn", font_->error());
    engine_.set_service<UiSystem>(this);
    engine_.add_system(this);
    // Picks up canvases made before this service existed; track() ignores a handle it already has.
    for (const Ref<Canvas>& c : engine_.find_components<Canvas>()) track(*c);
}

UiSystem::~UiSystem() {
    engine_.remove_system(this);
    if (engine_.service<UiSystem>() == this) engine_.set_service<UiSystem>(nullptr);
}

void UiSystem::set_screen(int w, int h) {
    width_ = std::max(w, 1);
    height_ = std::max(h, 1);
}

void UiSystem::track(Canvas& c) {
    if (std::find(canvases_.begin(), canvases_.end(), c.handle()) == canvases_.end()) canvases_.push_back(c.handle());
}

void UiSystem::untrack(Canvas& c) { std::erase(canvases_, c.handle()); }

const UiImage* UiSystem::image(int id) const {
    // Ids are the index plus one, which leaves 0 free to mean no texture in emit().
    if (id < 1 || size_t(id) > images_.size()) return nullptr;
    return images_[size_t(id) - 1].get();
}

int UiSystem::image_id(const std::string& name) {
    for (size_t i = 0; i < images_.size(); ++i)
        if (images_[i]->name == name) return int(i) + 1;
    auto img = std::make_unique<UiImage>();
    img->name = name;
    const std::string path = (std::filesystem::path(def_.image_dir) / name).string();
    int w = 0, h = 0, n = 0;
    if (unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4)) {
        img->width = w;
        img->height = h;
        img->rgba.assign(px, px + size_t(w) * size_t(h) * 4);
        img->ok = true;
        stbi_image_free(px);
    } else {
        spdlog::error("ui: {}: cannot read the image ({})", path, stbi_failure_reason());
    }
    // A failed load is stored too, with ok false, so the name is found next time and the file is
    // neither retried nor logged again.
    images_.push_back(std::move(img));
    return int(images_.size());
}

int UiSystem::set_image(const std::string& name, int w, int h, std::vector<uint8_t> rgba) {
    int id = 0;
    for (size_t i = 0; i < images_.size() && !id; ++i)
        if (images_[i]->name == name) id = int(i) + 1;
    if (!id) {
        images_.push_back(std::make_unique<UiImage>());
        images_.back()->name = name;
        id = int(images_.size());
    }
    UiImage& img = *images_[size_t(id) - 1];
    // A 2 x 2 picture needs exactly 16 bytes. On a mismatch the image is emptied, but it keeps its
    // id and its version still moves on.
    const bool fits = w > 0 && h > 0 && rgba.size() == size_t(w) * size_t(h) * 4;
    img.width = fits ? w : 0;
    img.height = fits ? h : 0;
    img.rgba = fits ? std::move(rgba) : std::vector<uint8_t>{};
    img.ok = fits;
    ++img.version;
    return id;
}

void UiSystem::layout() {
    nodes_.clear();
    std::vector<Canvas*> list;
    for (Handle h : canvases_) {
        auto* c = static_cast<Canvas*>(engine_.find_component_ptr(h));
        if (!c || !c->enabled) continue;
        ObjectData* d = engine_.find_object_data(c->object().handle());
        if (!d || !d->active_h || d->prototype) continue;
        list.push_back(c);
    }
    // Stable, so canvases with equal sort_order keep the order they were tracked in.
    std::stable_sort(list.begin(), list.end(), [](Canvas* a, Canvas* b) { return a->sort_order < b->sort_order; });
    for (Canvas* c : list) {
        const Area a = area_of(*c);
        const float s = canvas_scale(*c);
        const glm::mat3 m = translate2({a.x0, a.y0}) * scale2({s, s});
        // The root size is the area in reference units. An area of 540 x 1200 with a reference of
        // 1080 x 1920 gives scale 0.5 and a canvas of 1080 x 2400: spare height becomes room, not
        // stretch.
        layout_tree(c->object().handle(), m, vec2(a.w, a.h) / s, true, false);
    }
}

UiSystem::Area UiSystem::area_of(const Canvas& c) const {
    const float reserved = c.covers_reserved ? 0.0f : reserved_bottom_;
    Area a;
    a.x0 = safe_.left;
    a.y0 = safe_.bottom + reserved;
    a.w = std::max(float(width_) - safe_.left - safe_.right, 1.0f);
    a.h = std::max(float(height_) - safe_.top - safe_.bottom - reserved, 1.0f);
    return a;
}

float UiSystem::canvas_scale(const Canvas& c) const {
    const Area a = area_of(c);
    const vec2 ref = glm::max(c.reference, vec2(1.0f));
    // The smaller ratio makes the whole reference rect fit both ways; ref is never zero here.
    return std::min(a.w / ref.x, a.h / ref.y);
}

void UiSystem::layout_tree(Handle h, const glm::mat3& parent, vec2 psize, bool canvas_root, bool waiting) {
    ObjectData* d = engine_.find_object_data(h);
    // Returning here cuts off the whole branch, so children need only test their own flag.
    if (!d || !d->active_self) return;
    Node n;
    n.obj = h;
    n.waiting = waiting || has_unstarted(*d);
    n.image = own<Image>(*d);
    n.label = own<Label>(*d);
    n.button = own<Button>(*d);
    n.slider = own<Slider>(*d);
    const RectTransform* rt = canvas_root ? nullptr : own<RectTransform>(*d);
    const vec2 amin = rt ? rt->anchor_min : vec2(0.0f), amax = rt ? rt->anchor_max : vec2(1.0f);
    const vec2 pivot = rt ? rt->pivot : vec2(0.5f);
    // The size is the anchor span plus the rect's own size. In a parent 400 wide, anchors 0.25 and
    // 0.75 with size 20 give span 200 and width 220; with pivot 0.5 and no offset, the pivot lands
    // at 200 and the left edge at 90.
    const vec2 span = (amax - amin) * psize;
    n.size = glm::max(span + (rt ? rt->size : vec2(0.0f)), vec2(0.0f));
    if (canvas_root) {
        n.m = parent;
    } else {
        const vec2 at = amin * psize + span * pivot + vec2(d->lpos);
        const vec3 xaxis = d->lrot * vec3(1.0f, 0.0f, 0.0f);
        vec2 scale = vec2(d->lscale);
        if (n.button && n.button->held_) scale *= n.button->pressed_scale;
        // Applied from right to left: the pivot moves to the origin first, so scaling (a held
        // button's too) and rotation happen about it.
        n.m = parent * translate2(at) * rotate2(std::atan2(xaxis.y, xaxis.x)) * scale2(scale) * translate2(-pivot * n.size);
    }
    n.px = glm::length(vec2(n.m[0]));
    if (n.slider) {
        // The value goes into the anchors before the children are visited, so a fill or handle
        // below the slider follows in this same pass. At v = 0.5 a fill starting at 0.1 ends at
        // 0.1 + 0.9 * 0.5 = 0.55.
        const float v = n.slider->normalized();
        auto place = [&](ObjectRef o, bool fill) {
            ObjectData* od = o.empty() ? nullptr : engine_.find_object_data(o.handle());
            RectTransform* r = od ? own<RectTransform>(*od) : nullptr;
            if (!r) return;
            if (fill) r->anchor_max.x = r->anchor_min.x + (1.0f - r->anchor_min.x) * v;
            else r->anchor_min.x = r->anchor_max.x = v;
        };
        place(n.slider->fill, true);
        place(n.slider->handle, false);
    }
    const glm::mat3 m = n.m;
    const vec2 size = n.size;
    const bool kids_wait = n.waiting;
    // Added before its children, so they draw over it and hit() meets them first.
    nodes_.push_back(n);
    const std::vector<Handle> kids = d->children;
    for (Handle k : kids) layout_tree(k, m, size, false, kids_wait);
}

void UiSystem::build(std::vector<UiQuad>& out) {
    out.clear();
    layout();
    for (const Node& n : nodes_)
        if (!n.waiting) emit(n, out);
    std::erase_if(out, [](const UiQuad& q) { return q.colour.a <= 0.0f; });  // nothing to see, nothing to fill
}

void UiSystem::emit(const Node& n, std::vector<UiQuad>& out) {
    if (const Image* im = n.image; im && im->enabled) {
        if (im->shadow > 0.0f) {
            const float s = im->shadow;
            // Grows by s on each side and drops a further 0.4 s: with s = 10 it reaches 14 below
            // the rect and 6 above. Added first, so the image covers it.
            UiQuad q = quad(n.m, vec2(-s, -s * 1.4f), n.size + vec2(2.0f * s));
            q.colour = im->shadow_colour;
            q.radius = (im->radius + s) * n.px;
            q.softness = s * n.px;
            out.push_back(q);
        }
        Colour c = im->colour;
        if (n.button && n.button->held_) c = Colour(vec3(c) * n.button->pressed_tint, c.a);
        const int tex = im->texture.empty() ? 0 : image_id(im->texture);
        const UiImage* img = image(tex);
        // No texture, or one that failed to load, gives a plain rounded shape. A radius of 30 on a
        // 100 x 40 rect is held to 20.
        if (!img || !img->ok) {
            UiQuad q = quad(n.m, vec2(0.0f), n.size);
            q.colour = c;
            q.radius = std::min(im->radius, std::min(n.size.x, n.size.y) * 0.5f) * n.px;
            out.push_back(q);
        } else {
            // Nine-slice: columns and rows at the borders (image pixels = reference units).
            const vec4 b = im->border;
            // Cuts in rect units here, and the matching texture cuts below. An image 64 wide with
            // borders of 16, in a rect 200 wide, is cut at 0, 16, 184, 200 and 0, 0.25, 0.75, 1:
            // borders keep their size, the middle stretches.
            const float xs[4] = {0.0f, b.x, n.size.x - b.z, n.size.x};
            const float ys[4] = {0.0f, b.y, n.size.y - b.w, n.size.y};
            const float us[4] = {0.0f, b.x / float(img->width), 1.0f - b.z / float(img->width), 1.0f};
            const float vs[4] = {0.0f, b.y / float(img->height), 1.0f - b.w / float(img->height), 1.0f};
            const bool sliced = b != vec4(0.0f);
            for (int r = 0; r < (sliced ? 3 : 1); ++r)
                for (int k = 0; k < (sliced ? 3 : 1); ++k) {
                    const int k1 = sliced ? k + 1 : 3, r1 = sliced ? r + 1 : 3;
                    const vec2 a(xs[k], ys[r]), z(xs[k1], ys[r1]);
                    // Skips a slice without extent: a zero border, or the middle of a rect smaller
                    // than its borders.
                    if (z.x - a.x <= 0.0f || z.y - a.y <= 0.0f) continue;
                    UiQuad q = quad(n.m, a, z - a);
                    q.kind = UiQuad::Picture;
                    q.texture = tex;
                    q.colour = c;
                    q.uv = vec4(us[k], vs[r], us[k1], vs[r1]);
                    out.push_back(q);
                }
        }
    }
    TextLayout t;
    if (!text_layout(n, t)) return;
    const Label* lb = n.label;
    const float fs = t.fs, lh = t.lh, base0 = t.base0;
    const std::vector<std::string_view>& lines = t.lines;
    // The shadows of all lines come before any letter, so none darkens a neighbouring glyph.
    for (int pass = lb->shadow ? 0 : 1; pass < 2; ++pass) {
        const bool shadow = pass == 0;
        float base = base0;
        for (auto l : lines) {
            float x = t.x(*font_, *lb, l, n.size.x);
            for (uint32_t cp : decode_utf8(l)) {
                const Glyph& g = font_->glyph(cp);
                if (g.size.x > 0.0f) {
                    vec2 corner = vec2(x, base) + g.offset * fs;
                    if (shadow) corner += lb->shadow_offset;
                    UiQuad q = quad(n.m, corner, g.size * fs);
                    q.kind = UiQuad::Text;
                    q.uv = g.uv;
                    q.colour = shadow ? lb->shadow_colour : lb->colour;
                    q.softness = shadow ? 0.12f : 0.0f;
                    out.push_back(q);
                }
                x += g.advance * fs;
            }
            base -= lh;
        }
    }
}

bool UiSystem::text_layout(const Node& n, TextLayout& t) const {
    const Label* lb = n.label;
    if (!lb || !lb->enabled || lb->text.empty() || !font_->ok()) return false;
    for (size_t start = 0;;) {
        const size_t nl = lb->text.find('\n', start);
        // Empty lines count: "a", a newline and nothing more gives two entries, the second empty.
        t.lines.push_back(std::string_view(lb->text).substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    float fs = lb->font_size;
    float widest = 0.0f;
    for (auto l : t.lines) widest = std::max(widest, font_->line_width(l));
    const float count = float(t.lines.size());
    // Width is fitted first, then height at the size that leaves; neither step enlarges. From
    // font_size 40, a widest line of 10 in a rect 300 wide gives 30; with tall 1.5 and height 36,
    // 45 is too much and it ends at 24.
    if (lb->shrink_to_fit) {
        // Wider than the rect, or taller: the lines from the capitals' top
        // to the descenders' bottom, placed as valign places them (centred
        // on the capitals, or from the rect's top or bottom edge).
        if (widest * fs > n.size.x && widest > 0.0f && n.size.x > 0.0f) fs = n.size.x / widest;
        const float lines = (count - 1.0f) * lb->line_spacing;
        // Centring on the capitals means the room for descenders below is matched by equal room
        // above.
        const float tall = lb->valign == Align::Centre ? font_->cap_height() + lines + 2.0f * font_->descent()
                                                       : font_->ascent() + lines + font_->descent();
        if (tall * fs > n.size.y && n.size.y > 0.0f) fs = n.size.y / tall;
    }
    t.fs = fs;
    t.lh = fs * lb->line_spacing;
    const float cap = fs * font_->cap_height();
    if (lb->valign == Align::End) t.base0 = n.size.y - fs * font_->ascent();
    else if (lb->valign == Align::Start) t.base0 = fs * font_->descent() + (count - 1.0f) * t.lh;
    else t.base0 = n.size.y * 0.5f + (cap + (count - 1.0f) * t.lh) * 0.5f - cap;
    return true;
}

std::vector<UiElement> UiSystem::elements() {
    layout();
    std::vector<UiElement> out;
    int order = 0;
    for (const Node& n : nodes_) {
        if (n.waiting) continue;
        UiElement e;
        e.obj = ObjectRef(n.obj);
        e.corners = {apply(n.m, {0, 0}), apply(n.m, {n.size.x, 0}), apply(n.m, n.size), apply(n.m, {0, n.size.y})};
        e.image = n.image && n.image->enabled && n.image->colour.a > 0.0f;
        e.order = order++;
        TextLayout t;
        if (text_layout(n, t)) {
            e.text = true;
            e.text_scale = t.fs / std::max(n.label->font_size, 1e-6f);
            vec2 lo(1e30f), hi(-1e30f);  // the lines' box in the element's own units
            float base = t.base0;
            for (auto l : t.lines) {
                const float x = t.x(*font_, *n.label, l, n.size.x), w = font_->line_width(l) * t.fs;
                lo = glm::min(lo, vec2(x, base - font_->descent() * t.fs));
                hi = glm::max(hi, vec2(x + w, base + font_->cap_height() * t.fs));
                base -= t.lh;
            }
            e.text_corners = {apply(n.m, lo), apply(n.m, {hi.x, lo.y}), apply(n.m, hi), apply(n.m, {lo.x, hi.y})};
            // The box may be turned, so its upright bounds are gathered from all four corners.
            e.text_min = vec2(1e30f);
            e.text_max = vec2(-1e30f);
            for (vec2 c : e.text_corners) {
                e.text_min = glm::min(e.text_min, c);
                e.text_max = glm::max(e.text_max, c);
            }
        }
        out.push_back(e);
    }
    return out;
}

bool UiSystem::drawn(ObjectRef obj) {
    layout();
    for (const Node& n : nodes_)
        if (n.obj == obj.handle()) return !n.waiting;
    return false;
}

ObjectRef UiSystem::hit(vec2 p) {
    // Reads the nodes of the last layout, so callers lay out first, as input() does. Going
    // backwards, the first match is the topmost.
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        if (!it->takes_pointer()) continue;
        const vec2 local = apply(glm::inverse(it->m), p);
        if (local.x >= 0.0f && local.y >= 0.0f && local.x <= it->size.x && local.y <= it->size.y) return ObjectRef(it->obj);
    }
    return {};
}

bool UiSystem::covered(vec2 p) {
    layout();
    for (const Node& n : nodes_) {
        if (n.waiting || !n.image || !n.image->enabled || !n.image->raycast) continue;
        const vec2 local = apply(glm::inverse(n.m), p);
        if (local.x >= 0.0f && local.y >= 0.0f && local.x <= n.size.x && local.y <= n.size.y) return true;
    }
    return false;
}

std::array<vec2, 4> UiSystem::screen_corners(ObjectRef obj) {
    const Handle h = obj.handle();
    (void)obj.name();  // a dead object throws MissingReference here
    layout();
    // Only the handle is compared, so an element still waiting for its first frame has corners
    // too.
    for (const Node& n : nodes_)
        if (n.obj == h) return {apply(n.m, {0, 0}), apply(n.m, {n.size.x, 0}), apply(n.m, n.size), apply(n.m, {0, n.size.y})};
    const vec2 c(float(width_) * 0.5f, float(height_) * 0.5f);
    return {c, c, c, c};
}

vec2 UiSystem::screen_centre(ObjectRef obj) {
    const auto c = screen_corners(obj);
    return (c[0] + c[2]) * 0.5f;
}

void UiSystem::input(Engine& e) {
    InputState& in = e.input();
    if (!in.pointer_down && captured_.empty()) return;
    layout();
    // A key's swipe is a press at the screen's centre: it never presses a
    // button, and it is dropped where a blocking surface lies under that
    // point (an open panel's backdrop, a card, an advertisement), exactly
    // as a press of the pointer there would be.
    if (in.pointer_down && in.pointer_from_keys) {
        if (covered(in.press_position)) in.pointer_down = false;
        // Keys start no capture, but one that is already held carries on below.
        if (captured_.empty()) return;
    } else if (in.pointer_down) {
        if (ObjectRef h = hit(in.press_position); !h.empty()) {
            captured_ = h;
            in.pointer_down = false;  // the press belongs to the UI, not to the game
        }
    }
    if (captured_.empty()) return;
    ObjectData* d = engine_.find_object_data(captured_.handle());
    if (!d || !d->active_h) {  // the element went away while held
        captured_ = {};
        return;
    }
    in.pointer_delta = vec2(0.0f);
    Button* b = own<Button>(*d);
    Slider* s = own<Slider>(*d);
    // Being inside the rect is not enough: another element that takes the pointer and now lies on
    // top stops the click.
    const bool over = hit(in.pointer) == captured_;
    // The pointer may leave the rect; the clamp then holds an end value. From 0 to 10 on a width
    // of 200, x = 50 gives 2.5.
    if (s && s->interactable) {
        for (const Node& n : nodes_)
            if (n.obj == captured_.handle() && n.size.x > 0.0f) {
                const float u = std::clamp(apply(glm::inverse(n.m), in.pointer).x / n.size.x, 0.0f, 1.0f);
                s->set_value(s->min_value + (s->max_value - s->min_value) * u);
            }
    }
    if (b) b->held_ = over && !in.pointer_up;
    // When press and release come in the same frame, the capturing call also reaches this, so a
    // quick tap clicks.
    if (in.pointer_up || !in.pointer_held) {
        captured_ = {};
        if (b) {
            b->held_ = false;
            // The click comes last, with captured_ and held_ already cleared, and nothing here is
            // read after the button's method runs.
            if (over) b->click();
        }
    }
}

// Goes straight to the Button without a layout or hit test, so an element covered by another can
// be pressed too.
bool press(Engine& e, ObjectRef obj) {
    ObjectData* d = e.find_object_data(obj.handle());
    if (!d) {
        spdlog::error("ui::press: the object is gone");
        return false;
    }
    Button* b = own<Button>(*d);
    if (!b) {
        spdlog::error("ui::press: '{}' has no Button", d->name);
        return false;
    }
    if (!d->active_h || d->prototype) {
        spdlog::error("ui::press: '{}' is not shown", d->name);
        return false;
    }
    return b->click();
}

}  // namespace ss::ui
