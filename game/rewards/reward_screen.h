// rewardsystem: the reward screen on the win panel of a won level.
//
// It only reads the stored progress (through GameManager::instance) and
// writes the level index: the coins of the level were booked by the finish
// before the panel came up.
//
// On its first frame (the panel's first visible frame) it places 15 copies
// of `coinIns` at the world position of `coinsAnim`, unrotated, under
// `parent` (keeping that position), then fills the labels: `coincornerTxt`
// the coin total, `lvlNumber` "LEVEL " + stored index + 1, `scorecoin` the
// level's coins, `reward` "X" + coins / 50 (number_format.h). After 0.1 s
// (animfill) the total and the multiplier are written again from the store
// and `nextBTN` is shown.
//
//   nextbutton()  interstitial request (nothing waits for it), `coinsAnim`
//                 shown, "button", and 2.2 s later: level index + 1 and a
//                 reload of the running scene (levelUp).
//   BTN_ads()     rewarded video request with CompleteMethod as its answer;
//                 1 s later `coinsAnim` is shown with "button" (next_lv),
//                 whatever the video does.
//   CompleteMethod(completed, advertiser)
//                 logs "Closed rewarded from: A -> Completed True|False";
//                 completed: level index + 1 and a reload; otherwise the
//                 screen stays as it is and the next button still works.
//
// The level moves on at most once per screen: once a level change has been
// made (by levelUp, a completed video, or the unlock offer's decline through
// step_level), every later one from this screen is skipped with a log line.
// Two presses whose waits end in the same frame, or a video answer in the
// frame of the level change, therefore never skip a level. A video answer
// that comes after the screen is gone changes nothing.
// Without an advertising service the interstitial is skipped and a rewarded
// request leaves the level as it is (logged).
//
// RewardProgress: the progress bar of the free-skin offer, on the same
// screen. The stored "pourcentage" rises by `step` (25) per won level, up to
// 100, shown by `bar` and `percent` with a short eased fill. A screen that
// starts at 100 brings up `offer` (the unlock offer) instead and starts the
// bar again at 0 (the offer is what the full bar earns), provided a skin
// that only the offer or the shop gives (1 to 11) is still not owned; when
// all are owned the offer never comes and the bar stays full.
#pragma once

#include "engine/anim/easing.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <string>

namespace game {

class rewardsystem : public ss::Component {
public:
    ss::ObjectRef nextBTN;
    ss::Ref<ss::ui::Label> lvlNumber;
    ss::Ref<ss::ui::Label> coincornerTxt;
    ss::Ref<ss::ui::Label> reward;
    ss::ObjectRef coinsAnim;
    ss::Ref<ss::ui::Label> scorecoin;
    ss::TemplateRef coinIns;
    ss::ObjectRef parent;

    static constexpr int kCoinCopies = 15;
    static constexpr float kFillWait = 0.1f;     // seconds before animfill refreshes
    static constexpr float kDivisor = 50.0f;     // multiplier label = score / 50
    static constexpr float kLevelUpWait = 2.2f;  // next button -> level change
    static constexpr float kVideoBurstWait = 1.0f;

    void on_first_frame() override;
    void nextbutton();
    void BTN_ads();
    void CompleteMethod(bool completed, const std::string& advertiser);

    // Level index + 1 and a reload of the running scene, once per screen.
    // False (with a log line) when this screen has already changed the level.
    bool step_level();
    bool leaving() const { return leaving_; }

private:
    ss::Routine animfill();
    ss::Routine levelUp(float time);
    ss::Routine next_lv();
    void fill_total_and_multiplier();
    bool leaving_ = false;
};

class RewardProgress : public ss::Component {
public:
    ss::Ref<ss::ui::Slider> bar;      // 0..1
    ss::Ref<ss::ui::Label> percent;   // "75%"
    ss::Ref<ss::ui::Label> caption;   // what the bar leads to
    ss::ObjectRef offer;              // the unlock offer panel, hidden in the layout
    int32_t step = 25;                // percent per won level
    float fill_seconds = 0.8f;
    ss::Ease ease = ss::Ease::OutCubic;

    static constexpr int kFull = 100;
    static constexpr int kLastSkin = 11;  // skins 1..11 can be offered

    void on_first_frame() override;
    bool offered() const { return offered_; }

private:
    void show(float value);
    bool offered_ = false;
};

// ScoreCount: makes the screen's numbers rise instead of standing there.
// On its first frame `counter` (an AnimNumber, on the level-coins label)
// counts from 0 to the level's stored coins. `total` (an AnimNumber on the
// coin total's label, which rewardsystem writes) is put back to the total
// before this level's coins at once and, right after the screen's own 0.1 s
// refresh (same wake time, started later, so it runs after it in the same
// frame), counts up to the stored total while the pooled coins fly into it.
// Both end on the stored numbers; either may be left unset.
class AnimNumber;
class ScoreCount : public ss::Component {
public:
    ss::Ref<AnimNumber> counter;
    ss::Ref<AnimNumber> total;
    void on_first_frame() override;

private:
    ss::Routine count_total();
};

// True when some skin 1..11 is not owned ("skin" + N is 0).
bool skin_left_to_offer();

void register_reward_screen(ss::Registry& r);

}  // namespace game
