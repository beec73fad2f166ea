// slidestack screenshot [--level N|FILE] [--swipes "R U"] [--settle SEC] [--map M] [--frames K] [--size W H] [--pixels P] --out F.png
// Runs the game for some frames in a hidden window and writes one drawn
// frame as a PNG (works under Xvfb with Mesa). With --level it shows that
// level (a .level file, or a 0-based index into the shipped list, as
// `slidestack play` takes it), optionally after some swipes (a level they
// end runs on --settle seconds first, 4 by default) and in map
// theme M (0..5, as if selected in the map shop); without it the
// scene named by --scene (default: the first). The game runs on a fresh
// in-memory store unless --save-dir is given. Exit 0 when written, 1 when
// the picture cannot be made, 2 on a bad option.
#include "app/options.h"
#include "app/play_session.h"
#include "app/runtime.h"
#include "app/window.h"
#include "engine/core/log.h"

#include <iostream>

namespace app {

namespace {
struct ShotOptions {
    std::string scene, level, swipes, out;
    int frames = 30;
    int map = -1;
    std::vector<int> size{540, 960};
    int64_t pixels = 0;  // the renderer's pixel budget (0: none)
    float settle = 4.0f;  // seconds run on after the swipes end the level
};

int take_screenshot(Context& ctx, const ShotOptions& o) {
    ss::init_log(ctx.log_level.c_str());
    if (o.size.size() != 2 || o.size[0] < 1 || o.size[1] < 1 || o.size[0] > 8192 || o.size[1] > 8192) {
        std::cerr << "slidestack screenshot: --size takes a width and a height between 1 and 8192\n";
        return 2;
    }
    std::optional<std::vector<ss::vec3>> swipes = std::vector<ss::vec3>{};
    if (!o.swipes.empty()) {
        std::string bad;
        swipes = game::parse_swipes(o.swipes, bad);
        if (!swipes) {
            std::cerr << "slidestack screenshot: --swipes takes L, R, U or D (or left, right, up, down), not '" << bad << "'\n";
            return 2;
        }
    }
    std::string level_file;
    if (!o.level.empty()) {
        std::string error;
        const auto file = resolve_level(ctx, o.level, error);
        if (!file) {
            std::cerr << "slidestack screenshot: " << error << "\n";
            return 2;
        }
        level_file = *file;
    } else if (!o.swipes.empty() || o.map >= 0) {
        std::cerr << "slidestack screenshot: " << (o.swipes.empty() ? "--map" : "--swipes") << " needs --level\n";
        return 2;
    }
    try {
        ss::RendererDef rdef = renderer_def(ctx);
        rdef.pixel_budget = o.pixels;
        GameWindow window(o.size[0], o.size[1], true, rdef);
        const float dt = 0.02f;
        std::unique_ptr<PlaySession> session;
        std::unique_ptr<Runtime> rt;
        ss::Engine* e = nullptr;
        if (!level_file.empty()) {
            PlaySessionDef def;
            def.level_file = level_file;
            def.fps = 1.0f / dt;
            def.memory_store = ctx.save_dir.empty();
            def.level_index = shipped_level_index(o.level);
            def.map = o.map;
            def.driver.settle_seconds = o.settle;
            session = std::make_unique<PlaySession>(ctx, def);
            e = &session->engine();
            if (!swipes->empty()) session->driver().play(*swipes);
        } else {
            rt = make_runtime(ctx, {dt, true, ctx.save_dir.empty()});
            e = &engine_of(*rt);
            e->load_scene_now(o.scene.empty() ? e->scene_list().front().name : o.scene);
        }
        std::vector<ss::InputEvent> ignored;
        for (int i = 0; i < o.frames; ++i) {
            window.pump(ignored);
            e->frame(dt);
        }
        const ss::DrawStats stats = window.draw(*e);
        std::string err;
        if (!window.save_png(o.out, err)) throw std::runtime_error(err);
        std::cout << "wrote " << o.out << " (" << stats.draw_calls << " draw calls, " << stats.instances << " meshes, "
                  << stats.scene_pixels << " scene pixels)\n";
        return 0;
    } catch (const std::exception& ex) {
        std::cerr << "slidestack screenshot: " << ex.what() << "\n";
        return 1;
    }
}
}  // namespace

void add_command_screenshot(CLI::App& cli, Context& ctx) {
    auto* sub = cli.add_subcommand("screenshot", "render one frame of the game to a PNG file");
    auto o = std::make_shared<ShotOptions>();
    sub->add_option("--level", o->level, "level to show: a .level file or a 0-based index into the shipped list");
    sub->add_option("--swipes", o->swipes, "swipes to play first (with --level): L R U D");
    sub->add_option("--map", o->map, "map theme to show the level in (with --level): 0 to 5")->check(CLI::Range(0, 5));
    sub->add_option("--scene", o->scene, "scene to draw without --level (default: the first of the scene list)")->check(kNotEmptyName);
    sub->add_option("--out", o->out, "PNG file to write")->required();
    sub->add_option("--frames", o->frames, "frames (of 0.02 s) to run before the picture")->check(CLI::NonNegativeNumber);
    sub->add_option("--settle", o->settle, "seconds run on once the swipes have won or lost the level, before --frames (default 4: the panel is up)")
        ->check(CLI::NonNegativeNumber);
    sub->add_option("--size", o->size, "width and height in pixels")->expected(2);
    sub->add_option("--pixels", o->pixels, "draw the scene with at most this many pixels, brought up to the size (0: no cap)")
        ->check(CLI::NonNegativeNumber);
    sub->callback([&ctx, o] { ctx.exit_code = take_screenshot(ctx, *o); });
}

}  // namespace app
