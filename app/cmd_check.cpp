// `slidestack check FILE...`: validates level files (.level) and JSON
// layouts (.json). Every problem is printed as "file:line:col: message";
// warnings as "file:line:col: warning: message". Exit 0 when every file is
// valid (warnings allowed), 1 otherwise.
#include "app/context.h"
#include "engine/anim/anim_controller.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"
#include "game/play/level_check.h"
#include "game/play/level_compiler.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace app {


void add_command_check(CLI::App& app, Context& ctx) {
    auto files = std::make_shared<std::vector<std::string>>();
    auto quiet = std::make_shared<bool>(false);
    CLI::App* sub = app.add_subcommand("check", "validate level files and JSON layouts (errors as file:line:col)");
    sub->add_option("files", *files, "level files (.level) and JSON layouts (.json)")->required();
    sub->add_flag("--no-warnings", *quiet, "print errors only");
    sub->callback([&ctx, files, quiet] {
        ss::init_log(ctx.log_level.c_str());
        std::unique_ptr<ss::Engine> engine;  // only JSON layouts need the registered classes
        size_t bad = 0, errors = 0;
        for (const std::string& f : *files) {
            game::level::FileCheck r;
            if (std::filesystem::path(f).extension() == ".json") {
                try {
                    if (!engine) engine = make_tool_engine(ctx);
                    r = game::level::check_file(*engine, f);
                } catch (const std::exception& e) {
                    r.errors.push_back(f + ":1:1: cannot check the layout: " + e.what());
                }
            } else {
                ss::Engine none;  // level files need no game set-up
                r = game::level::check_file(none, f);
            }
            for (const std::string& e : r.errors) std::cout << e << "\n";
            if (!*quiet)
                for (const std::string& w : r.warnings) std::cout << w << "\n";
            errors += r.errors.size() + r.unlisted;
            bad += !r.ok();
        }
        std::cout.flush();
        if (bad) std::cerr << "slidestack check: " << errors << " error(s) in " << bad << " of " << files->size() << " file(s)\n";
        ctx.exit_code = bad ? 1 : 0;
    });
}

}  // namespace app
