// slidestack buttons: where every button of a scene sits on the screen and
// what it calls, for tools and tests that press them as a player does (the
// window test clicks at these points). Panels that are hidden are shown for
// the measurement, one button at a time, so every button is listed. The ads
// service starts as the start-up scene starts it, so the level's banner takes
// its strip at the bottom and the buttons sit above it, as a player sees them
// (`--ads off`: no banner).
//
//   slidestack buttons [--scene S] [--frames N] [--size W H]
//   Canvas/TopBar/SettingsButton 80 50 BTN_Setting
//
// One line per button, in scene order: its path, its centre in window pixels
// (x right, y down from the top left, as window tools count) and its method.
#include "app/options.h"
#include "app/runtime.h"
#include "engine/core/log.h"
#include "engine/platform/ads.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"

#include <cmath>
#include <functional>
#include <iostream>

namespace app {

namespace {

std::string path_of(ss::ObjectRef o) {
    std::string p = o.name();
    for (ss::ObjectRef q = o.parent(); !q.empty(); q = q.parent()) p = q.name() + "/" + p;
    return p;
}

}  // namespace

void add_command_buttons(CLI::App& cli, Context& ctx) {
    auto* sub = cli.add_subcommand("buttons", "list every button of a scene with its place on the screen and its method");
    auto scene = std::make_shared<std::string>("Levels");
    auto frames = std::make_shared<int>(2);
    auto size = std::make_shared<std::vector<int>>(std::vector<int>{540, 960});
    sub->add_option("--scene", *scene, "scene to load (default: Levels)")->check(kNotEmptyName);
    sub->add_option("--frames", *frames, "frames to run first, 0.02 s each")->check(CLI::NonNegativeNumber);
    sub->add_option("--size", *size, "window width and height in pixels")->expected(2)->check(CLI::PositiveNumber);
    sub->callback([&ctx, scene, frames, size] {
        ss::init_log(ctx.log_level.c_str());
        spdlog::set_default_logger(spdlog::default_logger()->clone("stderr"));
        try {
            auto rt = make_runtime(ctx, {0.02f, true});
            ss::Engine& e = rt->engine;
            auto* ui = e.service<ss::ui::UiSystem>();
            if (!ui) throw std::runtime_error("the game has no UI system");
            const int w = (*size)[0], h = (*size)[1];
            ui->set_screen(w, h);
            if (ss::Ads* ads = e.service<ss::Ads>()) ads->initialise();
            e.load_scene_now(*scene);
            if (!e.scene_error().empty()) throw std::runtime_error(e.scene_error());
            for (int i = 0; i < *frames; ++i) e.frame(0.02f);
            std::vector<ss::ObjectRef> buttons;
            std::function<void(ss::ObjectRef)> walk = [&](ss::ObjectRef o) {
                if (o.get<ss::ui::Button>().alive()) buttons.push_back(o);
                for (int i = 0; i < o.child_count(); ++i) walk(o.child(i));
            };
            for (ss::ObjectRef r : e.roots()) walk(r);
            for (ss::ObjectRef b : buttons) {
                std::vector<ss::ObjectRef> shown;
                for (ss::ObjectRef o = b; !o.empty(); o = o.parent())
                    if (!o.active_self()) { o.set_active(true); shown.push_back(o); }
                const ss::vec2 c = ui->screen_centre(b);
                for (ss::ObjectRef o : shown) o.set_active(false);
                std::cout << path_of(b) << ' ' << std::lround(c.x) << ' ' << std::lround(float(h) - c.y) << ' '
                          << b.get<ss::ui::Button>()->method << '\n';
            }
            ctx.exit_code = 0;
        } catch (const std::exception& ex) {
            std::cerr << "slidestack buttons: " << ex.what() << "\n";
            ctx.exit_code = 1;
        }
    });
}

}  // namespace app
