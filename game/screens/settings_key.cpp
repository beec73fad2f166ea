#include "game/screens/settings_key.h"

#include "game/screens/ingame_screens.h"

namespace game {

void SettingsKey::on_frame() {
    const ss::InputState& in = engine().input();
    if (!in.key_pressed("escape") && !in.key_pressed("ac back")) return;
    ManageUi& ui = *get<ManageUi>().get();
    if (ui.settingmenu.active_self()) ui.BTN_home();
    else ui.BTN_Setting();
}

void register_settings_key(ss::Registry& r) { r.add<SettingsKey>("SettingsKey"); }

}  // namespace game
