// Moments: what the player sees at the two ends of a level, between the
// decision (won, lost) and the panel that follows it. Both components sit on
// the player's object beside PlayerControl, watch its `is_win` / `is_lose`
// and touch only what is drawn (the character's model, an own canvas, the
// overlay's coin label, the camera brain's drawn pose): the body, the stack,
// the store and the panels' timing stay PlayerControl's and ManageUi's.
//
// FinishCelebration fills the wait before the win panel (ManageUi shows it
// 3.5 s after the win):
//   - the reached multiplier, the last coin marker's factor (scorescoins /
//     50), called out big in the upper middle of the screen ("×3", with the
//     coins it pays, "+150", under it): it pops in at the win, overshooting
//     a little, and shrinks away `callout_seconds` after the win, just
//     before the win panel comes up (and at the latest when it does).
//     Nothing is called out for a road that paid nothing.
//   - the overlay's coin counter (ManageUi::coincornerTxt_ingame) counts
//     from the total it showed to the booked total, eased, between
//     `count_delay` and `count_delay + count_seconds` after the win, and
//     ends exactly on the booked total, well before the panel; it is not
//     written again after that.
//   - the character (its model) hops and spins on the spot, `hops` times.
// The confetti is the level's two win effects, which PlayerControl shows and
// plays around the character 1 s after the win.
//
// LossTumble: the frame the level is lost, the character's model tips
// forward over the edge into the gap (leans, then falls in: tilt and drop
// over `seconds`, pivoting on its feet), the drawn view shakes
// (CameraBrain::shake, `shake` world units for `shake_seconds`), and "fail"
// plays once. The lose panel still comes 1 s after the loss.
#pragma once

#include "engine/core/engine.h"

#include <string>

namespace ss::ui { class Label; }

namespace game {

class FinishCelebration : public ss::Component {
public:
    float count_delay = 0.4f;    // seconds after the win before the counter moves
    float count_seconds = 1.6f;  // seconds the counter takes to reach the booked total
    int32_t hops = 2;            // hops (each with a full turn) of the character
    float callout_seconds = 3.25f;  // seconds after the win when the callout leaves

    void on_first_frame() override;
    void on_frame() override;

    bool started() const { return started_; }
    float elapsed() const { return elapsed_; }  // game seconds since the win (0 before)
    ss::ObjectRef callout() const { return callout_; }
    const std::string& callout_text() const;  // "×3"; "" before the win
    int64_t counted_from() const { return from_; }
    int64_t counted_to() const { return to_; }

    // "×3", "×1.25": a factor as the callout writes it (at most two decimals).
    static std::string factor_text(float factor);

private:
    void start();
    ss::ObjectRef canvas_, callout_;
    ss::Ref<ss::ui::Label> factor_label_, coins_label_;
    bool started_ = false, counting_ = false, leaving_ = false;
    float elapsed_ = 0.0f;
    int64_t from_ = 0, to_ = 0;
};

class LossTumble : public ss::Component {
public:
    float seconds = 0.7f;         // the whole tip, from the lean to the end of the fall
    float tilt = 100.0f;          // degrees forward at the end
    float drop = 5.0f;            // world units the feet sink by the end
    float reach = 3.5f;           // world units the figure moves forward, over the edge
    float shake = 0.6f;           // world units the view swings at first
    float shake_seconds = 0.35f;

    void on_frame() override;

    bool started() const { return started_; }
    float elapsed() const { return elapsed_; }  // game seconds since the loss (0 before)
    // Degrees the model leans forward now, and world units its feet have dropped.
    float tilt_now() const { return tilt_now_; }
    float drop_now() const { return drop_now_; }

private:
    void start();
    void pose(float u);  // u: 0..1 through the tip
    bool started_ = false;
    float elapsed_ = 0.0f, tilt_now_ = 0.0f, drop_now_ = 0.0f;
    ss::ObjectRef model_;
    ss::quat facing_{1.0f, 0.0f, 0.0f, 0.0f};
    ss::vec3 rest_{0.0f};  // the model's local position on its placement
    float unit_ = 1.0f;    // world units per local unit of the placement
};

void register_moments(ss::Registry& r);

}  // namespace game
