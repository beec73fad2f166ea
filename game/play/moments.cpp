/*
 * Plays the win and loss moments on top of the game. Each component polls a PlayerControl flag
 * every frame, starts once when it turns true, and then runs on its own clock. The win side shows
 * a callout, makes the model hop and counts the coin label up to the balance, giving way when the
 * win panel appears; the loss side tips the model over, posing it from a snapshot taken at the
 * start. Coins are only displayed here, not paid out.
 */
#include "game/play/moments.h"

#include "engine/anim/easing.h"
#include "engine/anim/tween.h"
#include "engine/render/camera_rig.h"
#include "engine/ui/ui.h"
#include "game/feedback/sound_manager.h"
#include "game/play/player_control.h"
#include "game/progress/game_manager.h"
#include "game/screens/ingame_screens.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace game {

namespace {

constexpr float kCoinsPerFactor = 50.0f;  // a marker pays its factor x 50 coins
constexpr const char* kTimes = "\xC3\x97";  // U+00D7, the multiplication sign

ss::Ref<ManageUi> screens(ss::Engine& e) { return e.find_component<ManageUi>(); }

// The whole number a counter label shows, or `fallback` when it shows none.
int64_t shown_number(const ss::ui::Label& l, int64_t fallback) {
    int64_t v = 0;
    const char* b = l.text.data();
    const char* end = b + l.text.size();
    auto [p, ec] = std::from_chars(b, end, v);
    // The whole label must be a number: "120" reads as 120, while "1 200" or an empty label gives
    // the fallback.
    return ec == std::errc() && p == end ? v : fallback;
}

ss::ObjectRef ui_object(ss::Engine& e, const char* name, ss::ObjectRef parent, ss::vec2 size, ss::vec3 at) {
    ss::ObjectRef o = e.create_object(name, parent);
    auto rect = o.add<ss::ui::RectTransform>();
    rect->size = size;
    o.set_local_position(at);
    return o;
}

}  // namespace

// ---- FinishCelebration ------------------------------------------------------------

std::string FinishCelebration::factor_text(float factor) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", double(factor));
    // Trailing zeros go first, then a bare point: "2.50" becomes "2.5" and "10.00" becomes "10".
    // The point stops the trimming, so the zero of 10 survives.
    std::string_view digits = buf;
    while (digits.size() > 1 && digits.back() == '0') digits.remove_suffix(1);
    if (digits.size() > 1 && digits.back() == '.') digits.remove_suffix(1);
    std::string out(kTimes);
    out.append(digits);
    return out;
}

const std::string& FinishCelebration::callout_text() const {
    // The function returns a reference, so the empty text needs static storage for calls made
    // before the label exists.
    static const std::string none;
    return factor_label_.empty() ? none : factor_label_->text;
}

void FinishCelebration::on_first_frame() {
    ss::Engine& e = engine();
    // An own canvas under the overlay's (sort order 0): the panels draw over it.
    canvas_ = e.create_object("Celebration");
    canvas_.add<ss::ui::Canvas>()->sort_order = -5;
    callout_ = ui_object(e, "Callout", canvas_, ss::vec2(900.0f, 420.0f), ss::vec3(0.0f, 540.0f, 0.0f));
    ss::ObjectRef factor = ui_object(e, "Factor", callout_, ss::vec2(900.0f, 300.0f), ss::vec3(0.0f, 50.0f, 0.0f));
    factor_label_ = factor.add<ss::ui::Label>();
    factor_label_->font_size = 280.0f;
    factor_label_->colour = ss::Colour(1.0f, 0.82f, 0.25f, 1.0f);
    factor_label_->shadow_colour = ss::Colour(0.35f, 0.15f, 0.0f, 0.55f);
    factor_label_->shadow_offset = ss::vec2(8.0f, -12.0f);
    ss::ObjectRef coins = ui_object(e, "Coins", callout_, ss::vec2(900.0f, 120.0f), ss::vec3(0.0f, -140.0f, 0.0f));
    coins_label_ = coins.add<ss::ui::Label>();
    coins_label_->font_size = 96.0f;
    coins_label_->colour = ss::Colour(1.0f, 1.0f, 1.0f, 1.0f);
    callout_.set_active(false);
}

void FinishCelebration::start() {
    started_ = true;
    const PlayerControl& pc = *PlayerControl::instance;
    ss::Ref<ManageUi> ui = screens(engine());
    to_ = GameManager::instance->getcoin();
    from_ = to_;
    if (ui.alive() && ui->coincornerTxt_ingame.alive()) {
        // Starts from the number the player sees, capped at the balance so that the count never
        // runs downwards. A label of 100 with a balance of 150 counts from 100 to 150; an
        // unreadable label starts at the balance.
        from_ = std::min(shown_number(*ui->coincornerTxt_ingame, to_), to_);
        counting_ = true;
    }

    // Coins of 125 show as a factor of 2.5 with "+125" below it.
    if (pc.scorescoins > 0.0f && callout_.alive()) {
        factor_label_->text = factor_text(pc.scorescoins / kCoinsPerFactor);
        coins_label_->text = std::to_string(int64_t(std::trunc(pc.scorescoins)));
        coins_label_->text.insert(coins_label_->text.begin(), '+');
        callout_.set_active(true);
        // Pops from 0.2 past full size to 1.15, then settles at 1.0, about 0.37 s in all.
        callout_.set_local_scale(ss::vec3(0.2f));
        ss::ObjectRef c = callout_;
        ss::tween_scale(c, ss::vec3(1.15f), ss::over(0.22f).eased(ss::Ease::OutCubic).then([c] {
            ss::tween_scale(c, ss::vec3(1.0f), ss::over(0.15f).eased(ss::Ease::InOutSine));
        }));
    }

    // A hop with a full turn, `hops` times, on the model only.
    ss::ObjectRef model = pc.character_model;
    if (model.alive() && hops > 0) {
        // Each step is computed from this saved pose, so nothing drifts over the loops. At v = 0.5
        // the model is 1.2 up; at v = 1 it is back at rest after a full turn, so a restart does
        // not jump.
        const ss::quat facing = model.local_rotation();
        const ss::vec3 rest = model.local_position();
        ss::tween_value(model, 0.0f, 1.0f, ss::over(0.6f).eased(ss::Ease::Linear).looped(hops, ss::LoopMode::Restart),
                        [model, facing, rest](float v) {
                            const float up = 4.0f * v * (1.0f - v);  // 0 -> 1 -> 0
                            model.set_local_position(rest + ss::vec3(0.0f, 1.2f * up, 0.0f));
                            model.set_local_rotation(ss::quat_about_y(360.0f * ss::ease(ss::Ease::InOutSine, v)) * facing);
                        });
    }
}

void FinishCelebration::on_frame() {
    if (!PlayerControl::instance.alive()) return;
    if (!started_) {
        if (!PlayerControl::instance->is_win) return;
        start();
    } else {
        // The starting frame adds no time, so the clock begins at 0.
        elapsed_ += engine().time().delta;
    }
    ss::Ref<ManageUi> ui = screens(engine());
    const bool panel = ui.alive() && ui->winpanel.alive() && ui->winpanel.active_in_hierarchy();
    if (callout_.alive() && callout_.active_self()) {
        if (panel) {
            callout_.set_active(false);
        } else if (!leaving_ && elapsed_ >= callout_seconds) {
            // Shrinks away just before the panel comes up in its place.
            leaving_ = true;
            ss::ObjectRef c = callout_;
            // A pop still running would fight the shrink over the same scale.
            ss::kill_tweens(c);
            ss::tween_scale(c, ss::vec3(0.0f), ss::over(0.15f).eased(ss::Ease::InCubic).then([c] { c.set_active(false); }));
        }
    }

    if (!counting_) return;
    if (!ui.alive() || !ui->coincornerTxt_ingame.alive()) {
        counting_ = false;
        return;
    }
    // Negative during the delay, which leaves the label untouched. A zero duration or an open win
    // panel goes straight to the final balance.
    const float u = count_seconds > 0.0f ? (elapsed_ - count_delay) / count_seconds : 1.0f;
    if (u < 0.0f && !panel) return;
    int64_t v = to_;
    // From 100 to 150, an eased value of 0.5 shows 125. Rounding down keeps the final number for
    // the end of the count.
    if (u < 1.0f && !panel) v = from_ + int64_t(std::floor(double(to_ - from_) * ss::ease(ss::Ease::OutCubic, u)));
    ui->coincornerTxt_ingame->set_text(std::to_string(v));
    if (v == to_) counting_ = false;
}

// ---- LossTumble -------------------------------------------------------------------

void LossTumble::start() {
    started_ = true;
    const PlayerControl& pc = *PlayerControl::instance;
    model_ = pc.character_model;
    if (model_.alive()) {
        facing_ = model_.local_rotation();
        rest_ = model_.local_position();
        const ss::ObjectRef holder = model_.parent();
        // World size of one unit in the parent's space, used to convert the reach and drop. A
        // scale near zero falls back to 1, because pose() divides by it.
        const float s = holder.empty() ? 1.0f : holder.lossy_scale().y;
        unit_ = s > 1e-4f ? s : 1.0f;
    }
    if (auto* brain = engine().service<ss::CameraBrain>()) brain->shake(shake, shake_seconds);
    // Last: a game without a sound manager ends the hook here (logged), the
    // tip and the shake still run.
    SoundManager::instance->Play("fail");
}

void LossTumble::pose(float u) {
    // Leans slowly at first, then falls: the tilt, the reach over the edge and
    // the drop all speed up like a fall; the drop starts once it has leant.
    const float lean = u * u;
    // Stays 0 until u = 0.3. At u = 0.65 it is 0.5, so a quarter of the drop is done while the
    // lean is at about 0.42.
    const float fall = std::max(0.0f, (u - 0.3f) / 0.7f);
    tilt_now_ = tilt * lean;
    drop_now_ = drop * fall * fall;
    // Both axes come from the facing saved at the start, not from the current rotation, so the
    // fall keeps one direction.
    const ss::vec3 forward = facing_ * ss::vec3(0.0f, 0.0f, 1.0f);
    const ss::vec3 right = facing_ * ss::vec3(1.0f, 0.0f, 0.0f);
    const ss::quat tip = glm::angleAxis(glm::radians(tilt_now_), right);
    // Pivot on the feet (the placement's origin): the body swings over them.
    const ss::vec3 feet = rest_ - ss::vec3(0.0f, rest_.y, 0.0f);
    const ss::vec3 body = tip * ss::vec3(0.0f, rest_.y, 0.0f);
    // Divided by `unit_` because the position is local: under a parent scaled by 0.5, a world drop
    // of 1 needs 2 local units.
    const ss::vec3 moved = forward * (reach * lean / unit_) - ss::vec3(0.0f, drop_now_ / unit_, 0.0f);
    model_.set_local_position(feet + body + moved);
    model_.set_local_rotation(tip * facing_);
}

void LossTumble::on_frame() {
    if (!PlayerControl::instance.alive()) return;
    if (!started_) {
        if (!PlayerControl::instance->is_lose) return;
        start();
    } else {
        elapsed_ += engine().time().delta;
    }
    if (!model_.alive()) return;
    const float u = seconds > 0.0f ? std::min(elapsed_ / seconds, 1.0f) : 1.0f;
    // At u = 1 the lean is exactly 1, so after the final pose `tilt_now_` equals `tilt` and later
    // frames leave the model alone.
    if (u >= 1.0f && tilt_now_ == tilt) return;
    pose(u);
}

void register_moments(ss::Registry& r) {
    r.add<FinishCelebration>("FinishCelebration")
        .field("count_delay", &FinishCelebration::count_delay)
        .field("count_seconds", &FinishCelebration::count_seconds)
        .field("hops", &FinishCelebration::hops)
        .field("callout_seconds", &FinishCelebration::callout_seconds);
    r.add<LossTumble>("LossTumble")
        .field("seconds", &LossTumble::seconds)
        .field("tilt", &LossTumble::tilt)
        .field("drop", &LossTumble::drop)
        .field("reach", &LossTumble::reach)
        .field("shake", &LossTumble::shake)
        .field("shake_seconds", &LossTumble::shake_seconds);
}

}  // namespace game
