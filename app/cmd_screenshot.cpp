// slidestack screenshot: runs a scene for some frames in a hidden window and
// writes one drawn frame as a PNG (works under Xvfb with Mesa).
#include "app/runtime.h"
#include "app/window.h"
#include "engine/core/log.h"

#include <iostream>

namespace app {

void add_command_screenshot(CLI::App& cli, Context& ctx) {
    auto* sub = cli.add_subcommand("screenshot", "render one frame of a scene to a PNG file");
    auto scene = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto frames = std::make_shared<int>(30);
    auto size = std::make_shared<std::vector<int>>(std::vector<int>{540, 960});
    sub->add_option("--scene", *scene, "scene to draw (default: the first of the scene list)");
    sub->add_option("--out", *out, "PNG file to write")->required();
    sub->add_option("--frames", *frames, "frames to run before the picture")->check(CLI::NonNegativeNumber);
    sub->add_option("--size", *size, "width and height in pixels")->expected(2);
    sub->callback([&ctx, scene, out, frames, size] {
        ss::init_log(ctx.log_level.c_str());
        try {
            GameWindow window((*size)[0], (*size)[1], true, renderer_def(ctx));
            auto rt = make_runtime(ctx, {0.02f, true});
            ss::Engine& e = rt->engine;
            e.load_scene_now(scene->empty() ? e.scene_list().front().name : *scene);
            std::vector<ss::InputEvent> ignored;
            for (int i = 0; i < *frames; ++i) {
                window.pump(ignored);
                e.frame(0.02f);
            }
            const ss::DrawStats stats = window.draw(e);
            std::string err;
            if (!window.save_png(*out, err)) throw std::runtime_error(err);
            std::cout << "wrote " << *out << " (" << stats.draw_calls << " draw calls, " << stats.instances << " meshes)\n";
            ctx.exit_code = 0;
        } catch (const std::exception& ex) {
            std::cerr << "slidestack screenshot: " << ex.what() << "\n";
            ctx.exit_code = 1;
        }
    });
}

}  // namespace app
