// AdsOverlay: draws the simulated advertising service (the desktop's) with
// UI objects: the banner strip, the interstitial card and the rewarded
// video's countdown card, and passes the card's close button to it.
//
// It lives on a root object with its own canvas drawn over every other
// screen, present from the first scene on: the first overlay is kept across
// scene loads and a later copy (every scene's layout has one) destroys its
// own object. Every frame it mirrors the service: `banner` shown while a
// banner is up; `interstitial` or `rewarded` shown while that card is up
// (each card's backdrop takes the pointer, so the game underneath gets no
// swipe); the interstitial's `close_button` works only once the card may be
// closed and `close_text` says when; `countdown` reads "Reward in N s" and
// `progress` (optional) fills as the video plays. With another service, or
// none, everything stays hidden.
//
// While the banner shows, the UI reserves its height at the bottom of the
// screen (UiSystem::set_reserved_bottom, the overlay's canvas
// `covers_reserved`): every other canvas ends above it, so no control of the
// game lies under the banner. The banner's strip takes the pointer itself and
// does nothing with it: a press on it reaches nothing underneath.
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace game {

class AdsOverlay : public ss::Component {
public:
    static inline ss::Ref<AdsOverlay> instance;

    ss::ObjectRef banner;
    ss::ObjectRef interstitial;
    ss::Ref<ss::ui::Button> close_button;
    ss::Ref<ss::ui::Label> close_text;
    ss::ObjectRef rewarded;
    ss::Ref<ss::ui::Label> countdown;
    ss::Ref<ss::ui::Slider> progress;

    void on_create() override;
    void on_frame() override;
    void on_destroy() override;

    // The card's close control: closes the card when the service allows it.
    void close();

private:
    void reserve_banner(bool up);
};

void register_ads_overlay(ss::Registry& r);

}  // namespace game
