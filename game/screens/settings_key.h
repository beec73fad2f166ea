// Escape on the desktop (the back button on a phone), handled by SettingsKey
// on the level's canvas: it closes whatever is on top, as that thing's own
// close control would, and on the bare level it opens the settings.
//
// What can be closed says so in the layouts: a BackKey on a panel or card
// names the `button` that closes it (the settings' Close, a shop's back
// arrow, the offer's "No thanks", an advertisement's close or skip). On
// Escape, SettingsKey presses the button of the topmost BackKey whose object
// is shown: topmost as drawn, the canvas with the higher sort order first,
// then the later object in the tree. A button that does not work yet (an
// interstitial that may not be closed so soon) makes Escape do nothing
// rather than reach what lies underneath. With no BackKey shown (the level,
// the win or the lose panel) Escape opens the settings of the ManageUi on the
// same object, which are drawn over the level's panels.
#pragma once

#include "engine/core/engine.h"

namespace game {

class BackKey : public ss::Component {
public:
    ss::ObjectRef button;  // the close control that Escape presses
};

class SettingsKey : public ss::Component {
public:
    void on_frame() override;
    // What Escape does now (on_frame calls it on the key's press).
    void back();
};

void register_settings_key(ss::Registry& r);

}  // namespace game
