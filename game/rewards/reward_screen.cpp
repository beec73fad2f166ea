/*
 * Fills the win panel's labels, counts its numbers up, advances the free-skin bar and moves the
 * game on to the next level. The three components share the progress held by GameManager rather
 * than calling each other, though ScoreCount times its count by rewardsystem's kFillWait. The next
 * button's delayed routine, a completed video and a declined unlock offer all meet in step_level,
 * where the leaving_ flag lets only the first of them change the level.
 */
#include "game/rewards/reward_screen.h"

#include "engine/anim/tween.h"
#include "engine/platform/ads.h"
#include "game/progress/game_manager.h"
#include "game/rewards/number_anim.h"
#include "game/rewards/number_format.h"
#include "game/screens/ingame_screens.h"

#include <algorithm>
#include <limits>

namespace game {

void rewardsystem::on_first_frame() {
    const ss::vec3 at = coinsAnim.position();
    for (int i = 0; i < kCoinCopies; ++i) {
        ss::ObjectRef c = engine().instantiate(coinIns, parent);
        c.set_position(at);
        c.set_rotation(ss::kIdentity);
    }
    GameManager& gm = *GameManager::instance;
    coincornerTxt->set_text(int_label(gm.getcoin()));
    lvlNumber->set_text(fmt::format("LEVEL {}", int64_t(gm.getLevel()) + 1));
    scorecoin->set_text(float_label(gm.getscorecoin()));
    engine().start_routine(*this, animfill());
    // A score of 120 gives 120 / 50 = 2.4, shown as "X2.4"; float division keeps the fraction.
    reward->set_text(fmt::format("X{}", float_label(gm.getscorecoin() / kDivisor)));
    spdlog::info("rewards: reward screen, level {}, {} coins, {} scored", int64_t(gm.getLevel()) + 1, gm.getcoin(),
                 float_label(gm.getscorecoin()));
}

// Reads the store afresh, so a total or score changed since the first frame shows up. The level
// and level-coins labels are not rewritten.
void rewardsystem::fill_total_and_multiplier() {
    GameManager& gm = *GameManager::instance;
    coincornerTxt->set_text(int_label(gm.getcoin()));
    reward->set_text(fmt::format("X{}", float_label(gm.getscorecoin() / kDivisor)));
}

ss::Routine rewardsystem::animfill() {
    co_await ss::wait_seconds(kFillWait);
    fill_total_and_multiplier();
    nextBTN.set_active(true);
}

void rewardsystem::nextbutton() {
    if (ss::Ads* ads = engine().service<ss::Ads>()) ads->show_interstitial(ss::AdMoment::LevelEnd);
    else spdlog::info("rewards: no advertising service, no interstitial");
    coinsAnim.set_active(true);
    play_sound("button");
    spdlog::info("rewards: next pressed, the next level starts in {} s", kLevelUpWait);
    // Each press starts its own routine, as nothing here disables the button; step_level turns the
    // later ones away.
    engine().start_routine(*this, levelUp(kLevelUpWait));
}

ss::Routine rewardsystem::levelUp(float time) {
    co_await ss::wait_seconds(time);
    step_level();
}

bool rewardsystem::step_level() {
    if (leaving_) {
        spdlog::info("rewards: the level has already been changed from this screen; no second step");
        return false;
    }
    GameManager& gm = *GameManager::instance;
    const int level = gm.getLevel();
    // Checked before anything is changed: level + 1 would overflow a signed int, and throwing here
    // leaves both leaving_ and the stored level as they were.
    if (level == std::numeric_limits<int>::max()) throw std::runtime_error("the level index is at its limit");
    // Set ahead of the reload request, so a routine or video answer that still reaches this screen
    // gets false.
    leaving_ = true;
    gm.setLevel(level + 1);
    spdlog::info("rewards: next level, index {}", level + 1);
    // The scene index stays the same; what differs after the reload is the stored level, which is
    // why setLevel has to come first.
    engine().load_scene(engine().active_scene().index);
    return true;
}

void rewardsystem::BTN_ads() {
    if (ss::Ads* ads = engine().service<ss::Ads>()) {
        // The answer can arrive after the screen is destroyed, so the callback holds a Ref it can
        // test with alive() instead of a bare this.
        ss::Ref<rewardsystem> self(this);
        ads->show_rewarded_video([self](bool completed, const std::string& advertiser) {
            if (!self.alive()) {
                spdlog::info("rewards: a rewarded video from {} closed after its reward screen was gone; nothing changes",
                             advertiser);
                return;
            }
            self->CompleteMethod(completed, advertiser);
        });
    } else {
        spdlog::info("rewards: no advertising service, the rewarded video is unavailable");
    }
    engine().start_routine(*this, next_lv());
}

ss::Routine rewardsystem::next_lv() {
    co_await ss::wait_seconds(kVideoBurstWait);
    coinsAnim.set_active(true);
    play_sound("button");
}

void rewardsystem::CompleteMethod(bool completed, const std::string& advertiser) {
    spdlog::info("Closed rewarded from: {} -> Completed {}", advertiser, completed ? "True" : "False");
    if (completed) step_level();
}

// ---- the free-skin progress -------------------------------------------------

bool skin_left_to_offer() {
    GameManager& gm = *GameManager::instance;
    for (int n = 1; n <= RewardProgress::kLastSkin; ++n)
        if (gm.getskin(n) == 0) return true;
    return false;
}

void RewardProgress::on_first_frame() {
    GameManager& gm = *GameManager::instance;
    // A stored value outside 0 to 100 is pulled into range first, so 130 counts as a full bar.
    const int before = std::clamp(gm.getpourcentage(), 0, int(kFull));
    const bool left = skin_left_to_offer();
    if (before >= kFull && left) {
        offered_ = true;
        // The reset is stored before the player answers, so the full bar is spent whether the
        // offer is taken or declined. The display still shows 100.
        gm.setpourcentage(0);
        show(float(kFull));
        if (caption) caption->set_text("Free skin!");
        offer.set_active(true);
        spdlog::info("rewards: the bar was full: the unlock offer comes up, the bar starts again");
        return;
    }
    // The sum is made in 64 bits so that a huge step cannot overflow, and a negative step counts
    // as 0. From 75 a step of 25 gives 100; from 90 it gives 115, cut to 100.
    const int now = int(std::clamp<int64_t>(int64_t(before) + std::max(step, 0), 0, kFull));
    // Stored ahead of the animation, which only moves the display; leaving the screen during the
    // fill loses no progress.
    gm.setpourcentage(now);
    if (caption)
        caption->set_text(!left ? "Every skin is yours" : now >= kFull ? "Free skin next win!" : "Next free skin");
    show(float(before));
    ss::Ref<RewardProgress> self(this);
    ss::tween_value(object(), float(before), float(now), ss::over(fill_seconds).eased(ease),
                    [self](float v) { self->show(v); });
}

void RewardProgress::show(float value) {
    if (bar) bar->set_value(value / float(kFull));
    // Adding 0.5 before truncation rounds to the nearest whole percent: 74.6 becomes 75.1 and
    // shows "75%".
    if (percent) percent->set_text(fmt::format("{}%", to_int_truncated(value + 0.5f)));
}

void ScoreCount::on_first_frame() {
    GameManager& gm = *GameManager::instance;
    const int32_t score = to_int_truncated(gm.getscorecoin());
    if (!counter.empty()) counter->Value(score);
    if (total.empty()) return;
    // With 1250 coins stored and 120 from this level, the count starts at 1130. Subtracting as
    // doubles avoids integer overflow, and the conversion then keeps the result within 32 bits.
    total->_value = to_int_truncated(double(gm.getcoin()) - double(score));
    total->Text->set_text(int_label(total->_value));
    engine().start_routine(*this, count_total());
}

ss::Routine ScoreCount::count_total() {
    co_await ss::wait_seconds(rewardsystem::kFillWait);
    total->Text->set_text(int_label(total->_value));  // over the refresh that just ran
    // The target is read after the wait, so the count ends on the total stored at that moment.
    total->Value(GameManager::instance->getcoin());
}

// Only the two button handlers are registered as methods; step_level and CompleteMethod are called
// directly from C++.
void register_reward_screen(ss::Registry& r) {
    r.add<rewardsystem>("rewardsystem")
        .field("nextBTN", &rewardsystem::nextBTN)
        .field("lvlNumber", &rewardsystem::lvlNumber)
        .field("coincornerTxt", &rewardsystem::coincornerTxt)
        .field("reward", &rewardsystem::reward)
        .field("coinsAnim", &rewardsystem::coinsAnim)
        .field("scorecoin", &rewardsystem::scorecoin)
        .field("coinIns", &rewardsystem::coinIns)
        .field("parent", &rewardsystem::parent)
        .method("nextbutton", &rewardsystem::nextbutton)
        .method("BTN_ads", &rewardsystem::BTN_ads);
    r.add<RewardProgress>("RewardProgress")
        .field("bar", &RewardProgress::bar)
        .field("percent", &RewardProgress::percent)
        .field("caption", &RewardProgress::caption)
        .field("offer", &RewardProgress::offer)
        .field("step", &RewardProgress::step)
        .field("fill_seconds", &RewardProgress::fill_seconds)
        .field("ease", &RewardProgress::ease);
    r.add<ScoreCount>("ScoreCount").field("counter", &ScoreCount::counter).field("total", &ScoreCount::total);
}

}  // namespace game
