// SettingsKey: Escape on the desktop (the back button on a phone) opens the
// settings menu of the ManageUi on the same object, and closes it again,
// as pressing the settings button and its close button would.
#pragma once

#include "engine/core/engine.h"

namespace game {

class SettingsKey : public ss::Component {
public:
    void on_frame() override;
};

void register_settings_key(ss::Registry& r);

}  // namespace game
