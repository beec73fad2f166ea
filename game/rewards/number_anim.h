// Counting labels and small motions of the reward screens.
//
// AnimNumber: an integer counter. Writing Value(v) stops the count started
// last (if it still runs) and starts CountText(v), whose first step runs at
// once; only then is the held value set to v, so a count always starts from
// the value held before the write. CountText steps by
// ceil(diff / (CountFPS x Duration)) (floor when counting down: a non-zero
// difference always moves by at least 1), one step per 1 / CountFPS s,
// ending exactly on v; with the defaults 0 -> 100 takes 25 steps of 4.
// Every step is written, in decimal, to `Text`: the label on the own object,
// looked up when the object is created (no label: nothing is written).
// A CountFPS or Duration of 0 or less (or a step beyond the int range) does
// not divide by zero: the count then makes the whole difference in one step,
// waiting one frame (CountFPS <= 0) or 1 / CountFPS s.
//
// NumberCount: a float counter that glides at a constant rate from
// `initialNum` to `desiredNum` in 1 / 1.5 s, one increment per frame, ending
// exactly on the target. Its first frame takes `value` = the player's level
// coins (PlayerControl::instance->scorescoins) and `currentNum` = the stored
// coin total. setNum(): glide from where it stands to `value`; addNum():
// glide from where it stands to the old target + `value`. Each frame that
// moves it writes `currentNum` to `text` (float format, number_format.h).
//
// Scale: on its first frame its object's local scale swings to (0, 0, 0) and
// back, 0.9 s each way, without end (default easing); 2.06 s later it hides
// its parent (nothing, without a parent) and the pulse goes on.
//
// destroyingobj: `timetodestroy` seconds after its first frame its object is
// destroyed with its children (unless it was hidden before that).
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace game {

class AnimNumber : public ss::Component {
public:
    ss::Ref<ss::ui::Label> Text;
    int32_t CountFPS = 30;
    float Duration = 1.0f;
    int32_t _value = 0;
    ss::RoutineHandle CountingRoutine;

    void on_create() override;
    int Value() const { return _value; }
    void Value(int v);
    void UpdateText(int newValue);

    // The step CountText uses from `from` to `to` with the current settings.
    int step_amount(int from, int to) const;

private:
    ss::Routine CountText(int newValue);
};

class NumberCount : public ss::Component {
public:
    ss::Ref<ss::ui::Label> text;
    float desiredNum = 0.0f;
    float initialNum = 0.0f;
    float currentNum = 0.0f;
    float value = 0.0f;

    void on_first_frame() override;
    void on_frame() override;
    void setNum();
    void addNum();
    float rate() const { return aniNumber; }

private:
    float aniNumber = 1.5f;
};

class Scale : public ss::Component {
public:
    ss::vec3 Scaleto{0.0f};

    static constexpr float kPulseSeconds = 0.9f;
    static constexpr float kHideParentAfter = 2.06f;

    void on_first_frame() override;

private:
    ss::Routine active();
};

class destroyingobj : public ss::Component {
public:
    float timetodestroy = 1.0f;

    void on_first_frame() override;

private:
    ss::Routine destroyingob();
};

void register_number_anim(ss::Registry& r);

}  // namespace game
