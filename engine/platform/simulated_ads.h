// The desktop's advertising service: the same calls as a phone's ad network,
// answered with simulated advertisements that a player sees and closes.
//
//   banner        a strip along the bottom of the screen, inside the safe
//                 area, shown from show_banner() until hide_banner();
//   interstitial  a full-screen card that can be closed once it has been up
//                 for `interstitial_close_after` seconds (before that the
//                 close control does nothing);
//   rewarded      a full-screen card counting down `rewarded_seconds`; when
//                 the countdown runs out the video has run to its end and the
//                 card closes by itself with completed = true; closed earlier
//                 it reports completed = false.
//
// The service only keeps the state: what is on screen, for how long, and
// whether it may be closed. The UI draws it from card() and banner() and
// calls close_card() when the player presses the card's close control
// (game/screens AdsOverlay does both).
//
// Answers: the rewarded video's callback is called exactly once per request,
// on the main thread in a later frame than the request (the animate phase of
// this System), inside the engine's catch boundary, so it may write the store
// and load scenes. Card timers run on unscaled frame time, so a game that
// slows or stops its clock does not hold an advertisement open.
//
// Pace: full-screen advertisements come no faster than players accept, as a
// network caps them. An interstitial shows only
//   - once `levels_before_first` levels have ended in this run (a level end
//     is an interstitial asked at AdMoment::LevelEnd or a rewarded video run
//     to its end: the game offers a video only at a level's end, in place of
//     the interstitial);
//   - after `interstitial_interval` seconds of play since the last full-screen
//     advertisement closed (an interstitial or a rewarded video: a video counts
//     as the interstitial it replaces); the first one waits for no interval;
//   - at a retry, not within `retry_gap` seconds of the last full-screen
//     advertisement or of the previous retry.
// Play time is the game clock's unscaled frame time while no card is up. A
// request the pace holds back shows nothing, is logged ("ads: interstitial
// paced: ...") and counted (paced()); rewarded videos are never held back, the
// player asks for them.
//
// Unavailable: with `available` false (`slidestack --ads off`), before
// initialise(), or while another card is up, a request shows nothing; a
// rewarded request then answers completed = false on the next frame. The game
// goes on in every case. Every request is also recorded (calls()) and logged.
#pragma once

#include "engine/platform/ads.h"

#include <optional>
#include <string>
#include <vector>

namespace ss {

struct SimulatedAdsDef {
    bool available = true;                 // false: every request is unavailable
    float interstitial_close_after = 1.5f; // seconds before an interstitial can be closed
    float rewarded_seconds = 5.0f;         // length of a rewarded video
    std::string advertiser = "simulated";  // reported to rewarded callbacks
    int levels_before_first = 2;           // level ends before the first interstitial
    float interstitial_interval = 60.0f;   // seconds of play between two full-screen advertisements
    float retry_gap = 30.0f;               // seconds after the last one (or a retry) with none at a retry
};

// The pace that `--ads-interval SEC` sets: SEC seconds between interstitials,
// none at a retry within SEC / 2.
void set_ads_interval(SimulatedAdsDef& def, float seconds);

enum class AdCard : uint8_t { Interstitial, Rewarded };
const char* ad_card_name(AdCard c);  // "interstitial" / "rewarded video"

// What the full-screen card shows this frame.
struct AdCardView {
    AdCard kind = AdCard::Interstitial;
    float shown_seconds = 0.0f;  // unscaled seconds since it opened
    bool can_close = false;      // the close control works
    int seconds_left = 0;        // rewarded: whole seconds left on the countdown (rounded up)
};

class SimulatedAds : public Ads, public System {
public:
    // `engine` supplies the frame numbers of the records; may be null.
    explicit SimulatedAds(SimulatedAdsDef def = {}, Engine* engine = nullptr);

    void initialise() override;
    void show_banner(const BannerDef& def) override;
    void hide_banner() override;
    void show_interstitial(AdMoment at) override;
    void show_rewarded_video(RewardedCallback done) override;

    const SimulatedAdsDef& def() const { return def_; }
    bool initialised() const { return initialised_; }
    // The banner on screen, if any.
    std::optional<BannerDef> banner() const { return banner_; }
    // The card on screen, if any.
    std::optional<AdCardView> card() const;
    // The player closes the card: an interstitial once it can be closed, a
    // rewarded video at any time (then not completed). False when nothing closed.
    bool close_card();

    // Every request so far, in order, and how many of a kind.
    const std::vector<AdCall>& calls() const { return calls_; }
    int count(AdCall::Kind k) const;
    // Requests that found the service unavailable.
    int unavailable() const { return unavailable_; }
    // Interstitial requests the pace held back.
    int paced() const { return paced_; }
    // Seconds of play since the last full-screen advertisement closed (none
    // yet: a negative number).
    double since_last_ad() const { return last_ad_ ? play_ - *last_ad_ : -1.0; }

    // Advances the card and delivers due callbacks (System hook, main thread).
    void animate(Engine& e, float dt) override;

private:
    struct Answer { RewardedCallback done; bool completed; uint64_t after_frame; };
    struct Open { AdCard kind; float shown = 0.0f; RewardedCallback done; };
    void record(AdCall::Kind k, BannerDef b = {});
    uint64_t frame() const;
    bool can_show(const char* what);
    void answer(RewardedCallback done, bool completed);
    // Why the pace holds an interstitial back at `at`; nullptr when it may show.
    const char* held_back(AdMoment at) const;
    void closed_full_screen();

    SimulatedAdsDef def_;
    Engine* engine_ = nullptr;
    bool initialised_ = false;
    std::optional<BannerDef> banner_;
    std::optional<Open> open_;
    std::vector<Answer> answers_;
    std::vector<AdCall> calls_;
    int unavailable_ = 0;
    int paced_ = 0;
    int level_ends_ = 0;
    double play_ = 0.0;                   // seconds of play (no card up) in this run
    std::optional<double> last_ad_;       // play_ when the last full-screen advertisement closed
    std::optional<double> last_retry_;    // play_ at the last retry request
};

}  // namespace ss
