#include "game/play/stack_look.h"

#include "engine/render/camera_rig.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_data.h"
#include "engine/ui/ui_system.h"
#include "game/play/player_control.h"

namespace game {

namespace {
constexpr float kBadgeSize = 84.0f;  // reference pixels
constexpr float kTopBar = 230.0f;    // the in-game top bar's height (level, coins, settings), reference pixels
}  // namespace

void StackBadge::on_first_frame() {
    ss::Engine& e = engine();
    canvas_ = e.create_object("StackBadge");
    auto canvas = canvas_.add<ss::ui::Canvas>();
    canvas->sort_order = -10;
    canvas->covers_reserved = true;  // placed in the whole safe area; kept above the banner's strip below
    badge_ = e.create_object("Badge", canvas_);
    auto rect = badge_.add<ss::ui::RectTransform>();
    rect->anchor_min = rect->anchor_max = ss::vec2(0.0f);
    rect->pivot = ss::vec2(0.0f, 0.0f);  // up and right of the head: the cell ahead stays in view
    rect->size = ss::vec2(kBadgeSize);
    auto image = badge_.add<ss::ui::Image>();
    image->colour = ss::Colour(1.0f, 1.0f, 1.0f, 0.94f);
    image->radius = kBadgeSize * 0.5f;
    image->shadow = 12.0f;
    label_ = badge_.add<ss::ui::Label>();
    label_->font_size = 60.0f;
    label_->colour = ss::Colour(0.16f, 0.16f, 0.25f, 1.0f);
    label_->shadow = false;
    label_->shrink_to_fit = true;
}

const std::string& StackBadge::text() const {
    static const std::string none;
    return label_.empty() ? none : label_->text;
}

void StackBadge::on_frame() {
    if (label_.empty() || !PlayerControl::instance.alive()) return;
    const PlayerControl& pc = *PlayerControl::instance;
    const int n = int(pc.lis_cubes_add.size());
    label_->text = std::to_string(n);
    label_->colour = n == 0 ? ss::Colour(0.55f, 0.55f, 0.6f, 1.0f) : ss::Colour(0.16f, 0.16f, 0.25f, 1.0f);
    // Only while the level is played: not over a shop (which stops the player), a win or a loss.
    badge_.set_active(!pc.is_win && !pc.is_lose && !pc.game_stop);

    // Over the character's head, where the last drawn frame's camera shows it.
    auto* ui = engine().service<ss::ui::UiSystem>();
    auto* brain = engine().service<ss::CameraBrain>();
    if (!ui || !brain || !brain->has_pose() || ui->width() <= 0 || ui->height() <= 0) return;
    const float w = float(ui->width()), h = float(ui->height());
    const ss::vec3 p = object().position();
    const float top = pc.container_cubes.alive() ? pc.container_cubes.position().y : p.y;
    const ss::vec3 at(p.x, top + head_height, p.z);
    const ss::vec4 clip = ss::view_projection(brain->pose(), w / h) * ss::vec4(at, 1.0f);
    if (clip.w <= 0.0f) return;
    const ss::vec2 ndc = ss::vec2(clip) / clip.w;
    const ss::ui::SafeArea& safe = ui->safe_area();
    const float scale = std::min((w - safe.left - safe.right) / 1080.0f, (h - safe.top - safe.bottom) / 1920.0f);
    if (scale <= 0.0f) return;
    const ss::vec2 screen((ndc.x * 0.5f + 0.5f) * w, (ndc.y * 0.5f + 0.5f) * h);  // pixels, y up
    // Kept whole on the screen, above the banner's strip and below the top
    // bar, when the head is near an edge.
    const ss::vec2 room((w - safe.left - safe.right) / scale - kBadgeSize,
                        (h - safe.top - safe.bottom) / scale - kBadgeSize - kTopBar);
    const ss::vec2 low(0.0f, ui->reserved_bottom() / scale);
    const ss::vec2 place((screen.x - safe.left) / scale, (screen.y - safe.bottom) / scale);
    const ss::vec2 kept = glm::clamp(place, low, glm::max(room, low));
    badge_.set_local_position(ss::vec3(kept, 0.0f));
}

std::string stack_shade(const std::string& cube_material, int n) {
    const std::string_view set = ss::MaterialLibrary::set_of(cube_material);
    if (n % 2 == 1 || set.empty() || cube_material.substr(set.size()) != "/cube") return cube_material;
    return std::string(set) + "/cube_alt";
}

void register_stack_look(ss::Registry& r) {
    r.add<StackBadge>("StackBadge").field("head_height", &StackBadge::head_height);
}

}  // namespace game
