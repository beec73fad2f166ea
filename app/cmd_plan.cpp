// `slidestack plan FILE --swipe L|R|U|D [--json]`: places a level (a level
// file, or a JSON layout that holds a player) and plans one slide from the
// player's start: the target, the movement flag, next_dir, hole_next_pos,
// the facing angle and the velocity. What a level author needs to see what a
// swipe will do. Exit 0 on a plan, 1 when the level cannot be placed, 2 on a
// bad swipe letter.
#include "app/context.h"
#include "engine/anim/anim_controller.h"
#include "engine/core/log.h"
#include "engine/layout/layout.h"
#include "engine/physics/physics.h"
#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"
#include "game/play/level_compiler.h"
#include "game/play/level_plan.h"
#include "game/play/player_control.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace app {

namespace {


struct PlanOptions {
    std::string file;
    std::string swipe;
    bool json = false;
};

int run_plan(Context& ctx, const PlanOptions& o) {
    const auto dir = game::swipe_direction(o.swipe);
    if (!dir) {
        std::cerr << "slidestack plan: --swipe takes L, R, U or D, not '" << o.swipe << "'\n";
        return 2;
    }
    std::unique_ptr<ss::Engine> engine = make_tool_engine(ctx);
    ss::Engine& e = *engine;
    ss::PhysicsWorld world(e);  // leaves the engine when it goes
    e.add_system(&world);

    std::optional<game::level::LevelFile> level;
    if (std::filesystem::path(o.file).extension() == ".json") {
        ss::layout::build_file(e, o.file);
    } else {
        game::level::ParseResult r = game::level::parse_level(game::level::read_text_file(o.file));
        if (!r.ok()) {
            for (const auto& d : r.errors) std::cout << game::level::format_diagnostic(o.file, d) << "\n";
            return 1;
        }
        level = r.level;
        e.place_template(game::level::compile_level(e, *level));  // placed once: no copy
    }
    auto player = e.find_component<game::PlayerControl>();
    if (!player.alive()) {
        std::cerr << "slidestack plan: " << o.file << " holds no PlayerControl\n";
        return 1;
    }
    const game::SlidePlan p = game::plan_slide(*player, *dir);
    const game::level::LevelFile* lv = level ? &*level : nullptr;
    if (o.json) {
        std::cout << game::plan_json(p, lv) << "\n";
    } else {
        if (lv) std::cout << "level:         " << lv->name << " (" << o.file << ")\n";
        std::cout << game::plan_text(p, lv);
    }
    return 0;
}

}  // namespace

void add_command_plan(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<PlanOptions>();
    CLI::App* sub = app.add_subcommand("plan", "place a level and show what one swipe from the start does");
    sub->add_option("file", o->file, "level file (.level) or JSON layout with a player")->required();
    sub->add_option("--swipe", o->swipe, "L, R, U or D")->required();
    sub->add_flag("--json", o->json, "print the plan as one JSON object");
    sub->callback([&ctx, o] {
        ss::init_log(ctx.log_level.c_str());
        try {
            ctx.exit_code = run_plan(ctx, *o);
        } catch (const std::exception& e) {
            std::cerr << "slidestack plan: " << e.what() << "\n";
            ctx.exit_code = 1;
        }
    });
}

}  // namespace app
