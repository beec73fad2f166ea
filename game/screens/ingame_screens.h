// ManageUi: the controller of the panels over the level scene.
//
// Panels (object fields, set by the level layout): the swipe hint `swipe`,
// shown until the first swipe; the in-game overlay `ingame`; the coin display
// `coin_ingame` with its label `coincornerTxt_ingame`; the restart button
// `rest_btn`; the settings menu `settingmenu` with the sound toggle `sound`
// (child 0: sound on, child 1: muted) and the vibration toggle `phone`
// (child 0: off, child 1: on); the shop panels `skins_panel` and `skins_map`;
// the `winpanel` and `losepanel`; and `scale`, the transition shown when the
// level restarts: BTN_Restart moves it to the top of the scene (a kept object
// must be a root, and keeping the canvas would keep this controller too) and
// keeps it across the reload; its own component takes it away afterwards.
//
// Level play calls hide_swipe_panel() on every accepted swipe, show_win() or
// show_lose() on every fixed step once the level is won or lost, and
// RoadWin() when the finish road starts. Each show_* call starts a timed
// routine of its own (win panel after 3.5 s, lose panel after 1.0 s); the
// later ones set the same objects to the same state again, so repeated
// requests are harmless and cost one small routine each.
//
// Settings: "MUTED" (1: sound off) and "Vibrate" (1: on) in the store are
// read on the first frame, and the two toggles are set to show them; sound
// off is the engine's global audio pause.
// The toggles write the key, switch their icons, and the vibration toggle
// pulses 20 ms when switched on and cancels vibration when switched off
// (ControlVibrate, through the Java bridge).
//
// Buttons play "button" through SoundManager::instance. A missing reference
// ends the handler where it is used (logged by the engine's boundary).
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <cstdint>

namespace game {

class SwipeControl;

class ManageUi : public ss::Component {
public:
    ss::ObjectRef winpanel;
    ss::ObjectRef losepanel;
    ss::ObjectRef ingame;
    ss::ObjectRef swipe;
    ss::ObjectRef skins_panel;
    ss::ObjectRef skins_map;
    ss::ObjectRef settingmenu;
    ss::Ref<ss::ui::Label> coincornerTxt_ingame;
    ss::ObjectRef scale;
    ss::ObjectRef sound;
    ss::ObjectRef phone;
    ss::ObjectRef rest_btn;
    ss::ObjectRef coin_ingame;
    bool isMute = false;
    bool is_vibrate = false;
    bool isactive = false;
    ss::Ref<game::SwipeControl> SwipeControl;

    // Coin label, own SwipeControl, "MUTED" -> global audio pause, "Vibrate".
    void on_first_frame() override;

    // --- buttons ------------------------------------------------------------
    void BTN_Skins();    // "button"; shows skins_panel; hides swipe
    void BTN_map();      // "button"; shows skins_map; hides swipe
    void BTN_Setting();  // "button"; shows settingmenu
    void BTN_home();     // "button"; hides settingmenu
    void BTN_Restart();  // shows scale, "button", reloads the scene after 0.9 s keeping scale (as a root)
    void BTN_Next();     // "button"; loads the scene after the running one in the scene list
    void Sound();        // toggles sound off / on
    void phones();       // toggles the vibration setting

    // --- level play ---------------------------------------------------------
    void RoadWin();           // hides rest_btn
    void hide_swipe_panel();  // shows ingame; hides swipe; isactive = true
    void show_win();          // win panel 3.5 s after this call
    void show_lose();         // lose panel 1.0 s after this call

private:
    void show_sound_icon();  // child 1 of `sound` while muted, else child 0
    void show_phone_icon();  // child 1 of `phone` while vibration is on, else child 0
    ss::Routine reset_games();
    ss::Routine show_win_panel();
    ss::Routine show_lose_panel();
};

// Plays a sound by name through SoundManager::instance; throws
// MissingReference when there is no sound manager.
void play_sound(const char* name);

void register_manage_ui(ss::Registry& r);

}  // namespace game
