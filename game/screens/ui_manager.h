// UiManager: the level label, the entry to the skin and map menus and the
// retry button of the level scene.
//
// When created it becomes `instance` unless a live UiManager already is one
// (that one keeps the place). On its first frame `LevelText` reads
// "Level N", N being the stored level index + 1.
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace game {

class UiManager : public ss::Component {
public:
    static inline ss::Ref<UiManager> instance;

    ss::Ref<ss::ui::Label> LevelText;
    bool skinEnter = false;
    ss::ObjectRef ingamepanel;
    ss::ObjectRef playerSelectionPanel;
    ss::ObjectRef mapSelectionPanel;

    void on_create() override;
    void on_first_frame() override;

    // skinEnter = true; shows both selection panels; hides ingamepanel.
    void skinmenu();
    // Asks for an interstitial (nothing waits for it), plays "button" and
    // reloads the running scene, whether or not an advertisement showed.
    void btn_retry();
};

// "Level " followed by the stored level index + 1.
std::string level_label(int level_index);

void register_ui_manager(ss::Registry& r);

}  // namespace game
