/*
 * Stands in for an advertising service by logging each request and appending it to a call list
 * stamped with the engine frame. A rewarded video waits in a queue of open videos until it is
 * finished by hand, or skips that queue when an outcome is preset. Either way it lands in a closed
 * list, which the per-frame hook drains to run the callbacks.
 */
#include "engine/platform/ads.h"

#include <spdlog/spdlog.h>

namespace ss {

const char* banner_position_name(BannerPosition p) { return p == BannerPosition::Top ? "top" : "bottom"; }
const char* banner_kind_name(BannerKind k) { return k == BannerKind::SmartBanner ? "smart banner" : "standard"; }

const char* ad_moment_name(AdMoment m) { return m == AdMoment::LevelEnd ? "level end" : "retry"; }

const char* ad_call_name(AdCall::Kind k) {
    switch (k) {
        case AdCall::Kind::Initialise: return "initialise";
        case AdCall::Kind::Banner: return "banner";
        case AdCall::Kind::HideBanner: return "hide banner";
        case AdCall::Kind::Interstitial: return "interstitial";
        case AdCall::Kind::RewardedVideo: return "rewarded video";
    }
    return "?";
}

uint64_t RecordingAds::frame() const { return engine_ ? engine_->time().frame : 0; }

void RecordingAds::record(AdCall::Kind k, BannerDef b) { calls_.push_back({k, b, frame()}); }

void RecordingAds::initialise() {
    record(AdCall::Kind::Initialise);
    initialised_ = true;
    spdlog::info("ads: initialise");
}

void RecordingAds::show_banner(const BannerDef& def) {
    record(AdCall::Kind::Banner, def);
    banner_ = def;
    spdlog::info("ads: banner at the {}, {}", banner_position_name(def.position), banner_kind_name(def.kind));
}

void RecordingAds::hide_banner() {
    record(AdCall::Kind::HideBanner);
    banner_.reset();
    spdlog::info("ads: hide banner");
}

void RecordingAds::show_interstitial(AdMoment at) {
    record(AdCall::Kind::Interstitial);
    // record() takes no moment, so it is written into the entry just appended; nothing may be
    // recorded between the two lines.
    calls_.back().moment = at;
    spdlog::info("ads: interstitial at a {}", ad_moment_name(at));
}

void RecordingAds::show_rewarded_video(RewardedCallback done) {
    record(AdCall::Kind::RewardedVideo);
    spdlog::info("ads: rewarded video");
    // The outcome is copied at request time, so changing it later does not affect this video, and
    // open_videos() does not count it.
    if (rewarded_outcome) closed_.push_back({std::move(done), *rewarded_outcome, frame()});
    else open_.push_back(std::move(done));
}

int RecordingAds::count(AdCall::Kind k) const {
    int n = 0;
    for (const AdCall& c : calls_) n += c.kind == k;
    return n;
}

bool RecordingAds::finish_rewarded(bool completed) {
    if (open_.empty()) return false;
    closed_.push_back({std::move(open_.front()), completed, frame()});
    open_.pop_front();
    return true;
}

void RecordingAds::animate(Engine& e, float) {
    if (closed_.empty()) return;
    const uint64_t now = e.time().frame;
    // Due entries leave closed_ before a callback runs, because a callback that requests a video
    // may append to closed_ and would upset a loop over it.
    std::vector<Closed> due;
    std::erase_if(closed_, [&](Closed& c) {
        // A video closed in frame 12 is kept while frame 12 animates and delivered from frame 13
        // on.
        if (c.closed_in_frame >= now) return false;
        due.push_back(std::move(c));
        return true;
    });
    // Callbacks may request more videos; those wait for a later frame.
    for (Closed& c : due) {
        spdlog::info("ads: rewarded video closed, completed: {}", c.completed);
        if (c.done) e.guard("Ads", "rewarded video callback", [&] { c.done(c.completed, advertiser); });
    }
}

}  // namespace ss
