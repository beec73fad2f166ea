/*
 * Brings up advertising in two steps, initialising on creation and requesting the banner on the
 * first frame, and registers two classes that add next to no behaviour.
 */
#include "game/screens/start_up.h"

#include "engine/platform/ads.h"

namespace game {

void init::on_create() {
    if (ss::Ads* ads = engine().service<ss::Ads>()) ads->initialise();
    else spdlog::info("init: no advertising service");
}

void init::on_first_frame() {
    // No log here when the service is absent, as on_create has already reported it.
    if (ss::Ads* ads = engine().service<ss::Ads>())
        ads->show_banner({ss::BannerPosition::Bottom, ss::BannerKind::SmartBanner});
}

void menusetting::on_first_frame() { audio = get<ss::AudioSource>(); }

void register_start_up(ss::Registry& r) {
    r.add<init>("init");
    r.add<menusetting>("menusetting")
        .method("BTN_voice", &menusetting::BTN_voice)
        .method("BTN_home", &menusetting::BTN_home);
    r.add<ShowLose>("ShowLose");
}

}  // namespace game
