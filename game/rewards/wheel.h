// wheellScore: the multiplier wheel beside the reward screen.
//
// On its first frame it takes its direct child named "muiten" (the needle;
// the needle's first child is its tip) and swings the needle's world
// rotation to (0, 0, -70) degrees and back, 0.5 s each way, linear, for as
// long as the wheel exists. Every frame (and again right after the swing
// has turned the needle, so the label always names the card drawn under
// the needle) it casts one ray from the tip along
// the wheel's own +z, 20 units, on every layer but 2 (the layer that rays
// ignore by default). A hit on a segment tagged "1", "2", "3" or "4" shows
// "+" followed by the player's level coins (PlayerControl::instance
// ->scorescoins) times 1.5, 2, 3 or 5, truncated toward zero, in
// `rewardScore`, and keeps that number in `rewardScores`. No hit, or a hit
// on anything else, leaves the label as it was.
//
// The bonus is only shown: nothing stores it or adds it to the coins.
//
// A wheel without "muiten" logs that once (first frame) and does nothing
// more; a needle without a tip swings but logs once that it has no tip and
// computes nothing; a missing physics world is logged once the same way.
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace game {

class wheellScore : public ss::Component {
public:
    ss::Ref<ss::ui::Label> rewardScore;
    int32_t rewardScores = 0;

    static constexpr float kSwingSeconds = 0.5f;
    static constexpr float kSwingTo = -70.0f;  // degrees about z
    static constexpr float kRayLength = 20.0f;
    static constexpr uint32_t kDefaultRayLayers = ~(1u << 2);

    void on_first_frame() override;
    void on_frame() override { scorewwheel(); }

    ss::ObjectRef needle() const { return muiten; }
    // The factor of a segment tag ("1" 1.5, "2" 2, "3" 3, "4" 5); 0 for any other tag.
    static float factor(std::string_view tag);

private:
    void scorewwheel();
    ss::ObjectRef muiten;
    bool warned_ = false;
};

void register_wheel(ss::Registry& r);

}  // namespace game
