// slidestack dump: the running scene as a layout, every object with every
// registered field, after some frames (for debugging layouts and levels).
#include "app/options.h"
#include "app/runtime.h"
#include "engine/core/log.h"
#include "engine/layout/layout.h"

#include <iostream>

namespace app {

// Registers the subcommand; the work happens later, in the callback that cli.parse runs. CLI11
// keeps references to the option variables, so they live in shared pointers that the callback's
// copies keep alive after this function returns.
void add_command_dump(CLI::App& cli, Context& ctx) {
    auto* sub = cli.add_subcommand("dump", "print the scene's objects and fields as a JSON layout");
    auto scene = std::make_shared<std::string>();
    auto object = std::make_shared<std::string>();
    auto frames = std::make_shared<int>(0);
    sub->add_option("--scene", *scene, "scene to load (default: the first of the scene list)")->check(kNotEmptyName);
    sub->add_option("--object", *object, "print only this object (a path such as \"GameManager\")");
    sub->add_option("--frames", *frames, "frames to run first, 0.02 s each")->check(CLI::NonNegativeNumber);
    sub->callback([&ctx, scene, object, frames] {
        ss::init_log(ctx.log_level.c_str());
        spdlog::set_default_logger(spdlog::default_logger()->clone("stderr"));
        try {
            auto rt = make_runtime(ctx, {0.02f, true});
            ss::Engine& e = rt->engine;
            e.load_scene_now(scene->empty() ? e.scene_list().front().name : *scene);
            // With the default of 0 the dump shows the scene as loaded, before any frame; --frames
            // 50 lets one second of game time pass.
            for (int i = 0; i < *frames; ++i) e.frame(0.02f);
            std::vector<ss::ObjectRef> roots = e.roots();
            // Without --object every root is written; with it, the one object found replaces the
            // whole list.
            if (!object->empty()) {
                ss::ObjectRef o = e.find(*object);
                // Throwing here leaves standard output without a partial layout, and the handler
                // below sets exit code 1.
                if (o.empty()) throw std::runtime_error("no active object at '" + *object + "'");
                roots = {o};
            }
            std::cout << ss::layout::write_layout(e, roots) << "\n";
            ctx.exit_code = 0;
        } catch (const std::exception& ex) {
            std::cerr << "slidestack dump: " << ex.what() << "\n";
            ctx.exit_code = 1;
        }
    });
}

}  // namespace app
