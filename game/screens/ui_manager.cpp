/*
 * Shows the level number and handles the skin menu and retry buttons; retry requests an
 * advertisement and reloads without waiting for it.
 */
#include "game/screens/ui_manager.h"

#include "engine/platform/ads.h"
#include "game/screens/ingame_screens.h"
#include "game/progress/game_manager.h"

namespace game {

std::string level_label(int level_index) {
    // Widened before adding, so the largest int, 2147483647, gives 2147483648 instead of
    // overflowing; index 0 gives "Level 1".
    return "Level " + std::to_string(static_cast<long long>(level_index) + 1);
}

void UiManager::on_create() {
    // Testing alive() lets the UiManager of a reloaded scene take the place of one that has been
    // destroyed.
    if (!instance.alive()) instance = this;
}

void UiManager::on_first_frame() {
    LevelText->set_text(level_label(GameManager::instance->getLevel()));
    spdlog::info("screens: level label '{}'", LevelText->text);
}

void UiManager::skinmenu() {
    skinEnter = true;
    playerSelectionPanel.set_active(true);
    mapSelectionPanel.set_active(true);
    ingamepanel.set_active(false);
}

void UiManager::btn_retry() {
    spdlog::info("screens: retry");
    // The service is optional: without it only the advertisement is skipped, and the click and the
    // reload still follow.
    if (ss::Ads* ads = engine().service<ss::Ads>()) ads->show_interstitial(ss::AdMoment::Retry);
    else spdlog::info("UiManager.btn_retry: no advertising service, no interstitial");
    play_sound("button");
    engine().load_scene(engine().active_scene().index);
}

void register_ui_manager(ss::Registry& r) {
    r.add<UiManager>("UiManager")
        .field("LevelText", &UiManager::LevelText)
        .field("skinEnter", &UiManager::skinEnter)
        .field("ingamepanel", &UiManager::ingamepanel)
        .field("playerSelectionPanel", &UiManager::playerSelectionPanel)
        .field("mapSelectionPanel", &UiManager::mapSelectionPanel)
        .method("skinmenu", &UiManager::skinmenu)
        .method("btn_retry", &UiManager::btn_retry);
}

}  // namespace game
