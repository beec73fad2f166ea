/*
 * Turns a back press into one action: among the shown BackKeys it picks the one with the greatest
 * drawing key and presses its button, or opens the settings if there is none.
 */
#include "game/screens/settings_key.h"

#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "game/screens/ingame_screens.h"

#include <vector>

namespace game {

namespace {

// Where an object comes in the drawing order: its canvas's sort order, then
// its place in the tree (root index, child indices down to it).
std::vector<int> draw_key(ss::Engine& e, ss::ObjectRef o) {
    std::vector<int> path;
    int sort = 0;
    for (ss::ObjectRef q = o; !q.empty(); q = q.parent()) {
        // Overwritten on the way up, so with nested canvases the outermost one decides.
        if (ss::Ref<ss::ui::Canvas> c = q.get<ss::ui::Canvas>(); c.alive()) sort = c->sort_order;
        ss::ObjectRef up = q.parent();
        int index = 0;
        if (up.empty()) {
            // A root has no parent to count it, so its place comes from the engine's root list.
            const std::vector<ss::ObjectRef> roots = e.roots();
            for (size_t i = 0; i < roots.size(); ++i)
                if (roots[i] == q) index = int(i);
        } else {
            for (int i = 0; i < up.child_count(); ++i)
                if (up.child(i) == q) index = i;
        }
        path.insert(path.begin(), index);
    }
    path.insert(path.begin(), sort);
    return path;
}

}  // namespace

void SettingsKey::on_frame() {
    const ss::InputState& in = engine().input();
    if (in.key_pressed("escape") || in.key_pressed("ac back")) back();
}

void SettingsKey::back() {
    BackKey* best = nullptr;
    std::vector<int> best_key;
    for (const ss::Ref<BackKey>& k : engine().find_components<BackKey>()) {
        if (!k.alive() || !k->enabled || !k->object().active_in_hierarchy()) continue;
        std::vector<int> key = draw_key(engine(), k->object());
        // Vectors compare element by element: {5, 0} beats {0, 3, 2} on sort order alone. A
        // child's key extends its parent's and so ranks above it.
        if (!best || key > best_key) {
            best = k.get();
            best_key = std::move(key);
        }
    }
    if (best) {
        spdlog::info("screens: back closes '{}'", best->object().name());
        if (best->button.alive() && best->button.active_in_hierarchy()) ss::ui::press(engine(), best->button);
        // Returns even when the button was not pressed, so the settings never open beneath a shown
        // panel.
        return;
    }
    spdlog::info("screens: back opens the settings");
    get<ManageUi>()->BTN_Setting();
}

void register_settings_key(ss::Registry& r) {
    r.add<BackKey>("BackKey").field("button", &BackKey::button);
    r.add<SettingsKey>("SettingsKey").method("back", &SettingsKey::back);
}

}  // namespace game
