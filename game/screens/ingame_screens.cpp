/*
 * Switches the panels of the level scene on button presses, on calls from level play and, for
 * restart, win and lose, from routines that wait first. The first frame copies the stored settings
 * into isMute and is_vibrate; from then on the toggles flip those flags, apply them, write them
 * back and redraw the icons from them. A restart is split in two: the handler shows and detaches
 * the cover at once, and the routine it started reloads the scene later.
 */
#include "game/screens/ingame_screens.h"

#include "engine/audio/device.h"
#include "engine/store/store.h"
#include "game/feedback/sound_manager.h"
#include "game/feedback/control_vibrate.h"
#include "game/progress/game_manager.h"

#include <string>

namespace game {

namespace {

// The SwipeControl on `obj`, found through the registry (level play links
// against this module, not the other way round).
ss::Ref<SwipeControl> swipe_control_on(ss::ObjectRef obj) {
    // The class is looked up by its registered name, so an unregistered SwipeControl gives an
    // empty reference instead of an error.
    const ss::ComponentClass* cls = obj.engine().registry().find("SwipeControl");
    if (!cls) return {};
    // The first matching component wins, and is_instance is asked before the handle becomes a
    // typed reference.
    for (ss::Component* c : obj.components())
        if (cls->is_instance(c)) return ss::Ref<SwipeControl>::from_handle(c->handle());
    return {};
}

// Throws instead of returning null, so callers can use the result without a test of their own.
ss::AudioDevice& audio_of(ss::Engine& e) {
    ss::AudioDevice* a = e.service<ss::AudioDevice>();
    if (!a) throw ss::MissingReference("no audio device is set");
    return *a;
}

}  // namespace

void play_sound(const char* name) { SoundManager::instance->Play(name); }

void ManageUi::on_first_frame() {
    // The order matters when something is unset: a missing label or GameManager ends the handler
    // here, before the stored settings are applied.
    coincornerTxt_ingame->set_text(std::to_string(GameManager::instance->getcoin()));
    SwipeControl = swipe_control_on(object());
    ss::Store& s = progress_store(engine());
    // Only the number 1 means muted; 0 or another stored number reads as sound on.
    isMute = s.get_int("MUTED") == 1;
    // Called for both states, because the pause is global: a stored "sound on" also lifts a pause
    // set earlier.
    audio_of(engine()).set_paused(isMute);
    is_vibrate = s.get_int("Vibrate") == 1;
    // Every level start is a scene reload, so the toggles would show the
    // layout's state (sound on, vibration off) over a stored setting that
    // says otherwise: show the stored state instead.
    show_sound_icon();
    show_phone_icon();
}

void ManageUi::show_sound_icon() {
    // The two toggles order their icons differently: "on" is child 0 here but child 1 in
    // show_phone_icon, so the conditions cannot be copied from one to the other.
    sound.child(1).set_active(isMute);
    sound.child(0).set_active(!isMute);
}

void ManageUi::show_phone_icon() {
    phone.child(0).set_active(!is_vibrate);
    phone.child(1).set_active(is_vibrate);
}

void ManageUi::BTN_Skins() {
    play_sound("button");
    skins_panel.set_active(true);
    swipe.set_active(false);
}

void ManageUi::BTN_map() {
    play_sound("button");
    skins_map.set_active(true);
    swipe.set_active(false);
}

void ManageUi::BTN_Setting() {
    play_sound("button");
    settingmenu.set_active(true);
}

void ManageUi::BTN_home() {
    play_sound("button");
    settingmenu.set_active(false);
}

void ManageUi::BTN_Restart() {
    spdlog::info("screens: restart");
    scale.set_active(true);
    play_sound("button");
    // The routine waits 0.9 s before it loads, so the cover is detached and kept below well before
    // the old scene goes.
    engine().start_routine(*this, reset_games());
    // Only a whole tree outlives a scene load, and keeping the tree `scale`
    // sits in would keep this canvas and its controller in the next level
    // too: move the cover to the top of the scene first, then keep it alone.
    if (!scale.parent().empty()) scale.set_parent(ss::ObjectRef{}, false);
    // Must come after the move to the top, since keeping applies to the whole tree the object sits
    // in.
    engine().keep_across_loads(scale);
}

void ManageUi::BTN_Next() {
    play_sound("button");
    // Goes by position in the scene list: with scene 0 running it asks for scene 1. The stored
    // level index is not touched.
    engine().load_scene(engine().active_scene().index + 1);
}

void ManageUi::Sound() {
    isMute = !isMute;
    audio_of(engine()).set_paused(isMute);
    // Written as 1 or 0, the form on_first_frame compares with, so the choice holds after a
    // reload.
    progress_store(engine()).set_int("MUTED", isMute ? 1 : 0);
    show_sound_icon();
    // Played last so that, when sound is switched back on, the pause is already lifted as the
    // click starts.
    play_sound("button");
}

void ManageUi::phones() {
    is_vibrate = !is_vibrate;
    progress_store(engine()).set_int("Vibrate", is_vibrate ? 1 : 0);
    if (is_vibrate) ControlVibrate::Vibrate(int64_t{20});
    else ControlVibrate::Cancel();
    show_phone_icon();
}

void ManageUi::RoadWin() { rest_btn.set_active(false); }

void ManageUi::hide_swipe_panel() {
    // isactive guards only the log line: the first swipe logs, later ones merely set the same
    // panel states again.
    if (!isactive) spdlog::info("screens: swipe hint hidden, in-game overlay shown");
    ingame.set_active(true);
    swipe.set_active(false);
    isactive = true;
}

void ManageUi::show_win() { engine().start_routine(*this, show_win_panel()); }

void ManageUi::show_lose() { engine().start_routine(*this, show_lose_panel()); }

ss::Routine ManageUi::reset_games() {
    co_await ss::wait_seconds(0.9f);
    // The index is read after the wait, so the scene reloaded is the one active at that moment,
    // not at the press.
    engine().load_scene(engine().active_scene().index);
}

ss::Routine ManageUi::show_win_panel() {
    co_await ss::wait_seconds(3.5f);
    // Several of these routines can be waiting at once; testing the panel before showing it keeps
    // the log to one line.
    if (!winpanel.active_self()) spdlog::info("screens: win panel shown");
    winpanel.set_active(true);
    ingame.set_active(false);
    // The coin display goes only on a win; show_lose_panel leaves it as it is.
    coin_ingame.set_active(false);
}

ss::Routine ManageUi::show_lose_panel() {
    co_await ss::wait_seconds(1.0f);
    if (!losepanel.active_self()) spdlog::info("screens: lose panel shown");
    losepanel.set_active(true);
    ingame.set_active(false);
}

void register_manage_ui(ss::Registry& r) {
    // The strings are the names that layouts and lookups use. Renaming a C++ member is harmless to
    // them, while changing a string breaks whatever binds to it.
    r.add<ManageUi>("ManageUi")
        .field("winpanel", &ManageUi::winpanel)
        .field("losepanel", &ManageUi::losepanel)
        .field("ingame", &ManageUi::ingame)
        .field("swipe", &ManageUi::swipe)
        .field("skins_panel", &ManageUi::skins_panel)
        .field("skins_map", &ManageUi::skins_map)
        .field("settingmenu", &ManageUi::settingmenu)
        .field("coincornerTxt_ingame", &ManageUi::coincornerTxt_ingame)
        .field("scale", &ManageUi::scale)
        .field("sound", &ManageUi::sound)
        .field("phone", &ManageUi::phone)
        .field("rest_btn", &ManageUi::rest_btn)
        .field("coin_ingame", &ManageUi::coin_ingame)
        .field("isMute", &ManageUi::isMute)
        .field("is_vibrate", &ManageUi::is_vibrate)
        .field("isactive", &ManageUi::isactive)
        .field("SwipeControl", &ManageUi::SwipeControl)
        .method("BTN_Skins", &ManageUi::BTN_Skins)
        .method("BTN_map", &ManageUi::BTN_map)
        .method("BTN_Setting", &ManageUi::BTN_Setting)
        .method("BTN_home", &ManageUi::BTN_home)
        .method("BTN_Restart", &ManageUi::BTN_Restart)
        .method("BTN_Next", &ManageUi::BTN_Next)
        .method("Sound", &ManageUi::Sound)
        .method("phones", &ManageUi::phones)
        .method("RoadWin", &ManageUi::RoadWin)
        .method("hide_swipe_panel", &ManageUi::hide_swipe_panel)
        .method("show_win", &ManageUi::show_win)
        .method("show_lose", &ManageUi::show_lose);
}

}  // namespace game
