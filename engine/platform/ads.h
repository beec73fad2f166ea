// The advertising service: initialise, banner, interstitial and rewarded
// video with a completion callback.
//
// Game code reaches it as engine().service<ss::Ads>() and never waits for
// it: no call returns anything the game uses, and a service that cannot show
// an advertisement just does nothing. The one answer that comes back is the
// rewarded video's completion callback. It is called once per request, on
// the main thread during a later frame than the request, so
// it may touch the store and load scenes; a backend that delivers it is an
// ss::System added with engine.add_system and runs it inside the engine's
// catch boundary. A video closed early, unavailable or failed reports
// completed = false (or never reports).
//
// Backends:
//   RecordingAds  (here) shows nothing: logs and records every call; rewarded
//                 videos stay open until finish_rewarded() closes them, or
//                 close by themselves on the next frame when
//                 `rewarded_outcome` is set. Used by tests and headless runs.
#pragma once

#include "engine/core/engine.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ss {

enum class BannerPosition : uint8_t { Top, Bottom };
enum class BannerKind : uint8_t {
    Standard,     // the network's fixed-size banner
    SmartBanner,  // as wide as the screen, height chosen by the service
};
const char* banner_position_name(BannerPosition p);  // "top" / "bottom"
const char* banner_kind_name(BannerKind k);          // "standard" / "smart banner"

struct BannerDef {
    BannerPosition position = BannerPosition::Bottom;
    BannerKind kind = BannerKind::SmartBanner;
};

// Where in the game an interstitial is asked for; the network paces them by it.
enum class AdMoment : uint8_t {
    LevelEnd,  // a completed level's next button
    Retry,     // playing a lost level again
};
const char* ad_moment_name(AdMoment m);  // "level end" / "retry"

// completed: the video ran to its end; advertiser: the network that served it.
using RewardedCallback = std::function<void(bool completed, const std::string& advertiser)>;

class Ads {
public:
    virtual ~Ads() = default;
    // Starts the service; calls before it may be ignored by a real network.
    virtual void initialise() = 0;
    // Shows (or moves) the banner; it stays until hide_banner().
    virtual void show_banner(const BannerDef& def) = 0;
    virtual void hide_banner() = 0;
    // Shows a full-screen advertisement if one is available and its pace
    // allows one at this moment; nothing reports back.
    virtual void show_interstitial(AdMoment at) = 0;
    // Shows a rewarded video; `done` is called once on a later frame (see above).
    virtual void show_rewarded_video(RewardedCallback done) = 0;
};

struct AdCall {
    enum class Kind : uint8_t { Initialise, Banner, HideBanner, Interstitial, RewardedVideo };
    Kind kind = Kind::Initialise;
    BannerDef banner{};  // for Banner
    uint64_t frame = 0;  // engine frame of the call (0 outside an engine)
    AdMoment moment = AdMoment::LevelEnd;  // for Interstitial
};
const char* ad_call_name(AdCall::Kind k);

class RecordingAds : public Ads, public System {
public:
    // Frames are read from `engine` for the records; may be null.
    explicit RecordingAds(Engine* engine = nullptr) : engine_(engine) {}

    void initialise() override;
    void show_banner(const BannerDef& def) override;
    void hide_banner() override;
    void show_interstitial(AdMoment at) override;
    void show_rewarded_video(RewardedCallback done) override;

    // When set, each rewarded video closes on the next frame with this result.
    std::optional<bool> rewarded_outcome;
    std::string advertiser = "recording";

    const std::vector<AdCall>& calls() const { return calls_; }
    int count(AdCall::Kind k) const;
    bool initialised() const { return initialised_; }
    // The banner on screen, if any.
    std::optional<BannerDef> banner() const { return banner_; }
    size_t open_videos() const { return open_.size(); }
    // Closes the oldest open video; its callback runs on the next frame.
    // False when no video is open.
    bool finish_rewarded(bool completed);

    // Delivers the callbacks of closed videos (System hook, main thread).
    void animate(Engine& e, float dt) override;

private:
    struct Closed { RewardedCallback done; bool completed; uint64_t closed_in_frame; };
    void record(AdCall::Kind k, BannerDef b = {});
    uint64_t frame() const;
    Engine* engine_ = nullptr;
    std::vector<AdCall> calls_;
    bool initialised_ = false;
    std::optional<BannerDef> banner_;
    std::deque<RewardedCallback> open_;
    std::vector<Closed> closed_;
};

}  // namespace ss
