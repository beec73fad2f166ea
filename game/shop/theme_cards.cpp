/*
 * Turns the running scene's theme meshes into coloured boxes and paints them on the CPU into one
 * picture per map theme. on_first_frame gathers the boxes once and hands the same list to
 * draw_board for each image, so only the material set differs between pictures. draw_board paints
 * into a float RGB buffer with no depth test: whatever is painted last wins, so the order of the
 * boxes decides what covers what. Boxes carry material names, not colours; each colour is looked
 * up while drawing.
 */
#include "game/shop/theme_cards.h"

#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "game/shop/map_themes.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// The view: from the south (-z) and above, tilted as the game's camera is.
constexpr float kTilt = 0.62f;  // radians above the horizon's normal
// In the picture one unit of z lifts a point by about 0.81 and one unit of height by about 0.58.
const float kDepth = std::cos(kTilt), kRise = std::sin(kTilt);

struct Rgb { float r, g, b; };

// Tries the material's namesake in `set`, then the material under its own name, and falls back to
// white when the library has neither.
Rgb colour_of(const ss::MaterialLibrary& lib, const std::string& material, std::string_view set) {
    const std::string name = ss::MaterialLibrary::in_set(material, set);
    const ss::Material* m = lib.find(name);
    if (!m) m = lib.find(material);
    const ss::Colour c = m ? m->colour : ss::Colour(1.0f);
    return {c.r, c.g, c.b};
}

Rgb shade(Rgb c, float f) { return {c.r * f, c.g * f, c.b * f}; }

// The walk starts at the object itself, so a mesh sitting directly on a canvas object is left out
// too.
bool under_canvas(ss::ObjectRef o) {
    for (ss::ObjectRef q = o; !q.empty(); q = q.parent())
        if (q.get<ss::ui::Canvas>().alive()) return true;
    return false;
}

// Screen place of a world point: u right, v up.
ss::vec2 project(ss::vec3 p) { return {p.x, p.z * kDepth + p.y * kRise}; }

}  // namespace

std::vector<BoardBox> board_boxes(ss::Engine& e) {
    std::vector<BoardBox> out;
    for (const ss::Ref<ss::MeshRenderer>& r : e.find_components<ss::MeshRenderer>()) {
        if (!r->is_active_and_enabled()) continue;
        const std::string& material = r->material().name;
        if (!shop::is_theme_set(ss::MaterialLibrary::set_of(material))) continue;
        if (under_canvas(r->object())) continue;
        out.push_back({r->bounds(), material});
    }
    return out;
}

std::vector<uint8_t> draw_board(const std::vector<BoardBox>& boxes, const ss::MaterialLibrary& lib,
                                std::string_view set, int width, int height) {
    // At least one pixel each way, so the divisions and the buffer below never meet a zero or
    // negative size.
    width = std::max(width, 1);
    height = std::max(height, 1);
    std::vector<float> px(size_t(width) * size_t(height) * 3);
    const Rgb ground = colour_of(lib, std::string(set) + "/ambient_ground", set);
    const Rgb sky = colour_of(lib, std::string(set) + "/sky_horizon", set);
    for (int y = 0; y < height; ++y) {
        // The ground, paling towards the sky at the top.
        const float t = std::clamp(1.0f - float(y) / (0.35f * float(height)), 0.0f, 1.0f);
        // At 314 rows the fade covers the top 35 percent: row 0 is pure sky, row 55 about half and
        // half, and from row 110 down t is 0 and the ground colour stands alone.
        const Rgb c{ground.r + (sky.r - ground.r) * t, ground.g + (sky.g - ground.g) * t, ground.b + (sky.b - ground.b) * t};
        for (int x = 0; x < width; ++x) {
            float* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 3];
            p[0] = c.r, p[1] = c.g, p[2] = c.b;
        }
    }
    if (!boxes.empty()) {
        // Framed on the maze (its floor and walls) when it has them: pieces
        // far from it (effects, markers) do not shrink the board to a dot.
        auto frames = [](const BoardBox& b) {
            // Cuts the set's name off the front, so "theme2/wall" leaves "/wall" and the test
            // works for a board in whichever theme it is now.
            const std::string_view what = std::string_view(b.material).substr(ss::MaterialLibrary::set_of(b.material).size());
            return what == "/floor" || what == "/wall";
        };
        const bool any_frame = std::any_of(boxes.begin(), boxes.end(), frames);
        ss::vec2 lo(1e30f), hi(-1e30f);
        for (const BoardBox& b : boxes)
            for (ss::vec3 corner : {b.bounds.min(), b.bounds.max()}) {
                if (any_frame && !frames(b)) break;
                // Screen height grows with both y and z, so the lowest point comes from the box's
                // bottom and the highest from its top; two opposite corners are enough to find
                // both.
                lo = glm::min(lo, project({corner.x, b.bounds.min().y, corner.z}));
                hi = glm::max(hi, project({corner.x, b.bounds.max().y, corner.z}));
            }
        const ss::vec2 span = glm::max(hi - lo, ss::vec2(1e-3f));
        // The smaller scale wins, so the board fits both ways undistorted. A span of 10 by 10 in
        // 480 x 314 gives 43.2 and 27.6, and 27.6 is used.
        const float scale = std::min(float(width) * 0.9f / span.x, float(height) * 0.88f / span.y);
        const ss::vec2 off = ss::vec2(float(width), float(height)) * 0.5f - (lo + hi) * 0.5f * scale;
        auto fill = [&](ss::vec2 a, ss::vec2 b, Rgb c) {  // a, b: world view corners; screen v goes down
            // Rounding outwards keeps faces that share an edge from leaving a gap, and the limits
            // cut off pieces that lie outside the frame.
            const int x0 = std::max(0, int(std::floor(a.x * scale + off.x))), x1 = std::min(width, int(std::ceil(b.x * scale + off.x)));
            const int y0 = std::max(0, int(std::floor(float(height) - (b.y * scale + off.y))));
            const int y1 = std::min(height, int(std::ceil(float(height) - (a.y * scale + off.y))));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    float* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 3];
                    p[0] = c.r, p[1] = c.g, p[2] = c.b;
                }
        };
        std::vector<const BoardBox*> order;
        for (const BoardBox& b : boxes) order.push_back(&b);
        // Far to near, then lower before higher: nearer and taller boxes cover the ones behind.
        std::stable_sort(order.begin(), order.end(), [](const BoardBox* a, const BoardBox* b) {
            const float za = a->bounds.min().z, zb = b->bounds.min().z;
            if (std::fabs(za - zb) > 1e-3f) return za > zb;
            return a->bounds.max().y < b->bounds.max().y;
        });
        for (const BoardBox* b : order) {
            const ss::vec3 mn = b->bounds.min(), mx = b->bounds.max();
            const Rgb c = colour_of(lib, b->material, set);
            fill(project({mn.x, mn.y, mn.z}), project({mx.x, mx.y, mn.z}), shade(c, 0.7f));  // the near face
            // The top starts on the screen line where the near face ends, as both use the edge at
            // mx.y and mn.z.
            fill(project({mn.x, mx.y, mn.z}), project({mx.x, mx.y, mx.z}), c);               // the top
        }
    }
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        // Clamped before the cast, since a float outside the byte's range has no defined result;
        // the added 0.5 rounds to nearest, so 0.5 becomes 128.
        for (int k = 0; k < 3; ++k) out[i * 4 + size_t(k)] = uint8_t(std::clamp(px[i * 3 + size_t(k)], 0.0f, 1.0f) * 255.0f + 0.5f);
        out[i * 4 + 3] = 255;
    }
    return out;
}

void theme_cards::on_first_frame() {
    auto* ui = engine().service<ss::ui::UiSystem>();
    const auto* lib = engine().service<ss::MaterialLibrary>();
    if (!ui || !lib) return;  // nothing draws the pictures: the layout's stay
    const std::vector<BoardBox> boxes = board_boxes(engine());
    // The index picks both the image and the theme, so the order of `images` matters; names beyond
    // the theme count are ignored.
    for (size_t i = 0; i < images.size() && i < size_t(shop::kMapThemeCount); ++i)
        ui->set_image(images[i], width, height, draw_board(boxes, *lib, shop::map_theme_set(int(i)), width, height));
    spdlog::debug("shop: theme cards drawn from {} boxes of the board", boxes.size());
}

}  // namespace game
