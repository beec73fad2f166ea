/*
 * Mirrors the simulated ad service onto UI objects every frame and passes the close press back to
 * it. No ad state is kept here: on_frame reads the banner and card afresh and derives visibility,
 * texts and the reserved strip from them. The instance reference decides which overlay survives
 * scene loads and which one may release the strip.
 */
#include "game/screens/ads_overlay.h"

#include "engine/platform/simulated_ads.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
// Null when there is no service and also when it is of another kind; on_frame then hides
// everything.
ss::SimulatedAds* simulated(ss::Engine& e) { return dynamic_cast<ss::SimulatedAds*>(e.service<ss::Ads>()); }
void show(ss::ObjectRef o, bool on) {
    if (o.alive() && o.active_self() != on) o.set_active(on);
}
}  // namespace

void AdsOverlay::on_create() {
    // An instance belonging to a different engine does not count as a duplicate, so the new
    // overlay takes its place.
    if (instance.alive() && instance.get() != this && &instance->engine() == &engine()) {
        object().destroy();
        return;
    }
    instance = this;
    engine().keep_across_loads(object());
}

void AdsOverlay::on_destroy() {
    if (instance.handle() != handle()) return;  // a copy that removed itself
    if (ss::ui::UiSystem* ui = engine().service<ss::ui::UiSystem>()) ui->set_reserved_bottom(0.0f);
}

void AdsOverlay::reserve_banner(bool up) {
    ss::ui::UiSystem* ui = engine().service<ss::ui::UiSystem>();
    if (!ui) return;
    float pixels = 0.0f;
    ss::Ref<ss::ui::Canvas> canvas = get<ss::ui::Canvas>();
    ss::Ref<ss::ui::RectTransform> strip = banner.alive() ? banner.get<ss::ui::RectTransform>() : ss::Ref<ss::ui::RectTransform>{};
    // The strip's height is in canvas units, so the scale turns it into pixels: 100 units at scale
    // 1.5 reserve 150. Otherwise 0 releases the space.
    if (up && canvas.alive() && strip.alive()) pixels = strip->size.y * ui->canvas_scale(*canvas);
    if (pixels != ui->reserved_bottom()) ui->set_reserved_bottom(pixels);
}

void AdsOverlay::on_frame() {
    ss::SimulatedAds* ads = simulated(engine());
    const bool banner_up = ads && ads->banner();
    show(banner, banner_up);
    reserve_banner(banner_up);
    const std::optional<ss::AdCardView> shown = ads ? ads->card() : std::nullopt;
    const ss::AdCardView card = shown.value_or(ss::AdCardView{});
    const bool inter = shown && card.kind == ss::AdCard::Interstitial;
    const bool video = shown && card.kind == ss::AdCard::Rewarded;
    show(interstitial, inter);
    show(rewarded, video);
    if (inter) {
        if (close_button.alive()) close_button->interactable = card.can_close;
        if (close_text.alive()) {
            // Rounded up, so 1.8 s left reads 2. The minimum of 1 avoids "Close in 0" while
            // closing is still refused.
            const int wait = static_cast<int>(std::ceil(ads->def().interstitial_close_after - card.shown_seconds));
            close_text->set_text(card.can_close ? "Close  X" : "Close in " + std::to_string(std::max(wait, 1)));
        }
    }
    if (video) {
        if (countdown.alive()) countdown->set_text("Reward in " + std::to_string(card.seconds_left) + " s");
        const float length = ads->def().rewarded_seconds;
        // A video of zero length shows a full bar instead of dividing by zero.
        if (progress.alive()) progress->set_value(length > 0.0f ? card.shown_seconds / length : 1.0f);
    }
}

void AdsOverlay::close() {
    if (ss::SimulatedAds* ads = simulated(engine())) ads->close_card();
}

void register_ads_overlay(ss::Registry& r) {
    r.add<AdsOverlay>("AdsOverlay")
        .field("banner", &AdsOverlay::banner)
        .field("interstitial", &AdsOverlay::interstitial)
        .field("close_button", &AdsOverlay::close_button)
        .field("close_text", &AdsOverlay::close_text)
        .field("rewarded", &AdsOverlay::rewarded)
        .field("countdown", &AdsOverlay::countdown)
        .field("progress", &AdsOverlay::progress)
        .method("close", &AdsOverlay::close);
}

}  // namespace game
