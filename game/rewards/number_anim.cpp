/*
 * Animates number labels and runs small timed effects, using routines for stepped counts and
 * delays, and per-frame updates for the gliding counter. AnimNumber counts in whole steps inside a
 * routine, and a new count replaces the running one. NumberCount keeps start, target and current
 * value as fields, which setNum and addNum rewrite and on_frame then follows.
 */
#include "game/rewards/number_anim.h"

#include "engine/anim/tween.h"
#include "game/play/player_control.h"
#include "game/progress/game_manager.h"
#include "game/rewards/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace game {

// ---- AnimNumber -------------------------------------------------------------

void AnimNumber::on_create() { Text = get<ss::ui::Label>(); }

void AnimNumber::Value(int v) {
    // Must come before the assignment: the routine reads _value as its starting point, and with v
    // already stored it would find no difference and show nothing.
    UpdateText(v);
    _value = v;
}

void AnimNumber::UpdateText(int newValue) {
    // Two counts running together would write to the same label in turn.
    if (!CountingRoutine.empty()) engine().stop_routine(CountingRoutine);
    CountingRoutine = engine().start_routine(*this, CountText(newValue));
}

int AnimNumber::step_amount(int from, int to) const {
    // Widened first, since the distance between two ints can exceed the int range.
    const int64_t diff = int64_t(to) - int64_t(from);
    if (diff == 0) return 0;
    const float per = float(CountFPS) * Duration;
    const float x = float(diff) / per;
    // The negated comparison also catches a NaN. In these cases the full difference becomes the
    // step.
    if (!(per > 0.0f) || !std::isfinite(x)) return to_int_truncated(double(diff));
    // Rounds away from zero so that a small difference still moves: 1 / 30 gives 1, and -100 / 30
    // gives -4.
    return to_int_truncated(diff < 0 ? std::floor(x) : std::ceil(x));
}

ss::Routine AnimNumber::CountText(int newValue) {
    const float wait = CountFPS > 0 ? 1.0f / float(CountFPS) : 0.0f;
    int64_t previous = _value;
    const int64_t step = step_amount(_value, newValue);
    auto show = [this](int64_t v) {
        if (Text.alive()) Text->set_text(int_label(v));
    };
    if (previous < newValue) {
        while (previous < newValue) {
            // The clamp makes the last step shorter where needed: 0 to 70 goes by 3 up to 69, then
            // to 70 instead of 72.
            previous = std::min<int64_t>(previous + step, newValue);
            show(previous);
            if (wait > 0.0f) co_await ss::wait_seconds(wait);
            else co_await ss::next_frame();
        }
    } else {
        while (previous > newValue) {
            previous = std::max<int64_t>(previous + step, newValue);
            show(previous);
            if (wait > 0.0f) co_await ss::wait_seconds(wait);
            else co_await ss::next_frame();
        }
    }
}

// ---- NumberCount ------------------------------------------------------------

void NumberCount::on_first_frame() {
    value = PlayerControl::instance->scorescoins;
    currentNum = float(GameManager::instance->getcoin());
}

void NumberCount::setNum() {
    desiredNum = value;
    initialNum = currentNum;
}

void NumberCount::addNum() {
    initialNum = currentNum;
    // Builds on the old target, not on the number shown, so a call in mid-glide loses nothing: at
    // 120 on the way to 150, a value of 50 gives 200.
    desiredNum = desiredNum + value;
}

void NumberCount::on_frame() {
    if (currentNum == desiredNum) return;
    // The distance is measured from initialNum, which stays fixed during a glide and keeps the
    // speed constant; at 60 frames per second each frame covers 1/40 of it. While initialNum
    // equals desiredNum the step is 0, so currentNum stays put and is still written to the label.
    const float step = aniNumber * engine().time().delta * std::fabs(desiredNum - initialNum);
    if (initialNum < desiredNum) {
        currentNum = currentNum + step;
        // Landing exactly on the target is what lets the equality test at the top end the glide.
        if (currentNum >= desiredNum) currentNum = desiredNum;
    } else {
        currentNum = currentNum - step;
        if (currentNum <= desiredNum) currentNum = desiredNum;
    }
    if (text.alive()) text->set_text(float_label(currentNum));
}

// ---- Scale ------------------------------------------------------------------

void Scale::on_first_frame() {
    // Replaces any value the layout gave this field.
    Scaleto = ss::vec3(0.0f);
    ss::tween_scale(object(), Scaleto, ss::over(kPulseSeconds).yoyo_forever());
    engine().start_routine(*this, active());
}

ss::Routine Scale::active() {
    co_await ss::wait_seconds(kHideParentAfter);
    if (ss::ObjectRef p = object().parent(); !p.empty()) p.set_active(false);
}

// ---- destroyingobj ----------------------------------------------------------

void destroyingobj::on_first_frame() { engine().start_routine(*this, destroyingob()); }

ss::Routine destroyingobj::destroyingob() {
    // The delay is read once, when the wait begins; changing timetodestroy later has no effect.
    co_await ss::wait_seconds(timetodestroy);
    object().destroy();
}

void register_number_anim(ss::Registry& r) {
    r.add<AnimNumber>("AnimNumber")
        .field("Text", &AnimNumber::Text)
        .field("CountFPS", &AnimNumber::CountFPS)
        .field("Duration", &AnimNumber::Duration)
        .field("_value", &AnimNumber::_value);
    r.add<NumberCount>("NumberCount")
        .field("text", &NumberCount::text)
        .field("desiredNum", &NumberCount::desiredNum)
        .field("initialNum", &NumberCount::initialNum)
        .field("currentNum", &NumberCount::currentNum)
        .field("value", &NumberCount::value)
        .method("setNum", &NumberCount::setNum)
        .method("addNum", &NumberCount::addNum);
    r.add<Scale>("Scale").field("Scaleto", &Scale::Scaleto);
    r.add<destroyingobj>("destroyingobj").field("timetodestroy", &destroyingobj::timetodestroy);
}

}  // namespace game
