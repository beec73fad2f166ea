// unlockskins: the panel that offers the first skin the player does not own.
//
// On the panel's first active frame it looks for the first skin n from 1 to
// 11 whose stored flag ("skin" + n) is 0, shows its preview (entry n - 1 of
// `skins`) and keeps n as the offer; with every skin owned nothing is shown
// and the offer stays 0. The offer does not change until the scene reloads.
// The preview is the skin's own model turning on a 3D card, as in the skin
// shop; since the UI is drawn over the scene, the rest of the screen's UI is
// put away while the offer is up (the Images and Labels of everything beside
// the offer, up to its canvas, stop drawing; objects stay as they are) and
// comes back when it is answered.
//
//   btn_unlock()  "openskin"; the offered skin's flag is set to 1; shows
//                 `panelskin`, hides `panelunlock`. No coins are taken.
//   btn_no()      "click"; the stored "pourcentage" goes back to 0; then the
//                 game goes on: on a reward screen (a rewardsystem on one of
//                 the panel's parents) the next level starts, as after the
//                 next button, since a reload alone would replay the level
//                 just won; anywhere else the running scene is reloaded.
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <vector>

namespace game {

class unlockskins : public ss::Component {
public:
    std::vector<ss::ObjectRef> skins;  // entry n - 1 previews skin n; at least 11 entries
    ss::ObjectRef panelskin;
    ss::ObjectRef panelunlock;

    static constexpr int kFirst = 1, kLast = 11;

    void on_first_frame() override;
    void btn_unlock();
    void btn_no();

    int offered() const { return saveSkin; }  // 0: nothing was found to offer
    // How many Images and Labels are put away now.
    size_t put_away_count() const { return put_away_.size(); }

private:
    void put_away_the_rest();
    void bring_back_the_rest();

    int32_t saveSkin = 0;
    std::vector<ss::Ref<ss::Component>> put_away_;  // the Images and Labels switched off
};

void register_unlock_offer(ss::Registry& r);

}  // namespace game
