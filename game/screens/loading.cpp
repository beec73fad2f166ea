/*
 * Feeds two unrelated progress bars: Loading_ polls a background scene load once per frame from a
 * routine, while Load_game advances its own slider by elapsed time, whatever is being loaded.
 */
#include "game/screens/loading.h"

#include <fmt/format.h>

#include <algorithm>

namespace game {

std::string general_number(float v) { return fmt::format("{:.7g}", v); }

void Loading_::on_first_frame() { engine().start_routine(*this, loading()); }

ss::Routine Loading_::loading() {
    std::shared_ptr<ss::AsyncLoad> loadings = engine().load_scene_async("Levels");
    if (!loadings) throw ss::MissingReference("no scene named 'Levels' to load");
    loadings->allow_activation = false;
    while (!loadings->done()) {
        // A failed load never becomes done: stop polling it.
        if (loadings->failed())
            throw std::runtime_error("loading the scene 'Levels' failed: " + engine().scene_error());
        // A reported 0.45 shows as 0.5 and "50%", and 0.9 as 1. The clamp holds the final 1.0,
        // which would give about 1.11, at 1.
        const float p = std::clamp(loadings->progress() / 0.9f, 0.0f, 1.0f);
        loadings->allow_activation = true;
        slider->set_value(p);
        text->set_text(general_number(p * 100.0f) + "%");
        co_await ss::next_frame();
    }
}

void Load_game::on_first_frame() { slider = get<ss::ui::Slider>(); }

void Load_game::on_frame() {
    if (slider->value < slider->max_value) slider->set_value(slider->value + speedFill * engine().time().delta);
    // Full means exactly max_value, so this relies on set_value stopping an overshooting last step
    // at that limit.
    if (slider->value == slider->max_value) {
        object().parent().set_active(false);
        spdlog::info("screens: curtain lifted");
    }
}

void register_loading(ss::Registry& r) {
    r.add<Loading_>("Loading_")
        .field("slider", &Loading_::slider)
        .field("text", &Loading_::text);
    r.add<Load_game>("Load_game")
        .field("slider", &Load_game::slider)
        .field("speedFill", &Load_game::speedFill);
}

}  // namespace game
