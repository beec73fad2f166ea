/*
 * Requests change the state at once, and animate() moves it on frame by frame. Each request is
 * recorded first and then tested by can_show(); an interstitial must also pass held_back(). At
 * most one card is up, in open_, and play_ advances only while there is none, so the pace does not
 * count time spent watching. Rewarded answers from a refusal, an early close or a finished
 * countdown all queue in answers_, which animate() empties in a later frame.
 */
#include "engine/platform/simulated_ads.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace ss {

const char* ad_card_name(AdCard c) { return c == AdCard::Interstitial ? "interstitial" : "rewarded video"; }

// 90 seconds gives an interval of 90 and a retry gap of 45. Zero or less switches both waits off,
// while levels_before_first still applies.
void set_ads_interval(SimulatedAdsDef& def, float seconds) {
    def.interstitial_interval = std::max(seconds, 0.0f);
    def.retry_gap = def.interstitial_interval * 0.5f;
}

SimulatedAds::SimulatedAds(SimulatedAdsDef def, Engine* engine) : def_(std::move(def)), engine_(engine) {}

uint64_t SimulatedAds::frame() const { return engine_ ? engine_->time().frame : 0; }

void SimulatedAds::record(AdCall::Kind k, BannerDef b) { calls_.push_back({k, b, frame()}); }

int SimulatedAds::count(AdCall::Kind k) const {
    int n = 0;
    for (const AdCall& c : calls_) n += c.kind == k;
    return n;
}

bool SimulatedAds::can_show(const char* what) {
    const char* why = !def_.available ? "advertisements are off"
                      : !initialised_ ? "the service is not initialised"
                                      : nullptr;
    // A banner may be shown under an open card. The name is wrapped in a string_view so that text
    // is compared, not pointers.
    if (!why && open_ && std::string_view(what) != "banner") why = "another advertisement is on screen";
    if (!why) return true;
    ++unavailable_;
    spdlog::info("ads: {} unavailable: {}", what, why);
    return false;
}

// The frame stored here is the one the answer was queued in; animate() delivers it once the
// engine's frame number is greater.
void SimulatedAds::answer(RewardedCallback done, bool completed) {
    answers_.push_back({std::move(done), completed, frame()});
}

void SimulatedAds::initialise() {
    record(AdCall::Kind::Initialise);
    if (!def_.available) {
        spdlog::info("ads: off; every request will be unavailable");
        return;
    }
    initialised_ = true;
    spdlog::info("ads: initialised (simulated)");
}

void SimulatedAds::show_banner(const BannerDef& def) {
    record(AdCall::Kind::Banner, def);
    if (!can_show("banner")) return;
    banner_ = def;
    spdlog::info("ads: banner at the {}, {}", banner_position_name(def.position), banner_kind_name(def.kind));
}

void SimulatedAds::hide_banner() {
    record(AdCall::Kind::HideBanner);
    banner_.reset();
}

// A retry has to pass its own gaps and then the general interval as well: with the defaults, a
// retry 40 s after the last advertisement clears the 30 s gap but is held by the 60 s interval.
// The comparisons are strict, so exactly 60 s is enough.
const char* SimulatedAds::held_back(AdMoment at) const {
    if (level_ends_ < def_.levels_before_first) return "too few levels played yet";
    if (at == AdMoment::Retry) {
        if (last_ad_ && play_ - *last_ad_ < def_.retry_gap) return "a retry soon after the last advertisement";
        if (last_retry_ && play_ - *last_retry_ < def_.retry_gap) return "a retry soon after the last retry";
    }
    if (last_ad_ && play_ - *last_ad_ < def_.interstitial_interval) return "too soon after the last advertisement";
    return nullptr;
}

void SimulatedAds::closed_full_screen() { last_ad_ = play_; }

void SimulatedAds::show_interstitial(AdMoment at) {
    record(AdCall::Kind::Interstitial);
    calls_.back().moment = at;
    // The level end is counted before the pace is checked, so with levels_before_first at 2 the
    // second level end can itself show the card.
    if (at == AdMoment::LevelEnd) ++level_ends_;
    const char* why = held_back(at);
    // This is set after held_back() has compared against the previous retry; set earlier, each
    // retry would measure zero seconds from itself and be held. A retry that shows nothing still
    // restarts the gap.
    if (at == AdMoment::Retry) last_retry_ = play_;
    // Availability is tested before the pace result is used, so a request that fails both counts
    // as unavailable and not as paced.
    if (!can_show("interstitial")) return;
    if (why) {
        ++paced_;
        spdlog::info("ads: interstitial paced: {} ({}; {} level ends, {:.0f} s of play since the last)", why,
                     ad_moment_name(at), level_ends_, std::max(since_last_ad(), 0.0));
        return;
    }
    open_ = Open{AdCard::Interstitial, 0.0f, {}};
    spdlog::info("ads: interstitial shown ({})", ad_moment_name(at));
}

void SimulatedAds::show_rewarded_video(RewardedCallback done) {
    record(AdCall::Kind::RewardedVideo);
    if (!can_show("rewarded video")) {
        answer(std::move(done), false);
        return;
    }
    // The card owns the callback from here on. It leaves through answer(), either in close_card()
    // or when the countdown ends in animate(), and the card is reset right after, so it is queued
    // once.
    open_ = Open{AdCard::Rewarded, 0.0f, std::move(done)};
    spdlog::info("ads: rewarded video started ({} s)", def_.rewarded_seconds);
}

std::optional<AdCardView> SimulatedAds::card() const {
    if (!open_) return std::nullopt;
    AdCardView v;
    v.kind = open_->kind;
    v.shown_seconds = open_->shown;
    if (open_->kind == AdCard::Interstitial) {
        v.can_close = open_->shown >= def_.interstitial_close_after;
    } else {
        v.can_close = true;
        // After 3.2 s of a 5 s video, 1.8 s remain and the countdown shows 2. The clamp covers a
        // frame that runs past the end.
        v.seconds_left = std::max(0, static_cast<int>(std::ceil(def_.rewarded_seconds - open_->shown)));
    }
    return v;
}

bool SimulatedAds::close_card() {
    if (!open_) return false;
    if (open_->kind == AdCard::Interstitial) {
        if (open_->shown < def_.interstitial_close_after) return false;
        spdlog::info("ads: interstitial closed");
        closed_full_screen();
    } else {
        spdlog::info("ads: rewarded video closed after {:.1f} s of {} s: not completed", open_->shown,
                     def_.rewarded_seconds);
        answer(std::move(open_->done), false);
        closed_full_screen();
    }
    open_.reset();
    return true;
}

void SimulatedAds::animate(Engine& e, float) {
    if (open_) {
        open_->shown += e.time().unscaled_delta;
        if (open_->kind == AdCard::Rewarded && open_->shown >= def_.rewarded_seconds) {
            spdlog::info("ads: rewarded video ran to its end: completed");
            ++level_ends_;  // the game goes on to the next level, as its next button would
            answer(std::move(open_->done), true);
            open_.reset();
            closed_full_screen();
        }
    } else {
        play_ += e.time().unscaled_delta;
    }
    if (answers_.empty()) return;
    const uint64_t now = e.time().frame;
    std::vector<Answer> due;
    // Due answers are moved out before any callback runs, because a callback that requests another
    // video may append to answers_ while it would still be iterated.
    std::erase_if(answers_, [&](Answer& a) {
        // An answer queued in frame 10 is kept during frame 10 and goes out in the first animate()
        // of a later frame, which includes one queued by the countdown just above.
        if (a.after_frame >= now) return false;
        due.push_back(std::move(a));
        return true;
    });
    // A callback may ask for another video; its answer waits for a later frame.
    for (Answer& a : due)
        if (a.done) e.guard("Ads", "rewarded video callback", [&] { a.done(a.completed, def_.advertiser); });
}

}  // namespace ss
