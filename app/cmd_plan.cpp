// `slidestack plan FILE --swipe L|R|U|D [--next-dir X,Y,Z] [--from X,Y,Z]
// [--json]`: places a level (a level file, or a JSON layout that holds a
// player) and plans one slide from the player's start: the target, the
// movement flag, direction, next_dir, hole_next_pos, the facing angle and the
// velocity. What a level author needs to see what a swipe will do.
//
// A chain of automatic slides is followed one step at a time: --from puts
// the player at the target of the step before, --next-dir gives the
// follow-up direction that step left (a piece that prescribes none hands it
// on), and without --swipe the plan runs along it, as the game does when an
// automatic slide arrives.
//
// Exit 0 on a plan; 1 when the level cannot be placed or its player lacks a
// part the planner needs (named); 2 on bad options.
#include "app/context.h"
#include "engine/anim/anim_controller.h"
#include "engine/core/log.h"
#include "engine/layout/layout.h"
#include "engine/physics/physics.h"
#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"
#include "game/levels/level_compiler.h"
#include "game/levels/level_plan.h"
#include "game/play/player_control.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

namespace app {

namespace {

struct PlanOptions {
    std::string file;
    std::string swipe;
    std::string next_dir;
    std::string from;
    bool json = false;
};

// "X,Y,Z": three finite numbers.
std::optional<ss::vec3> parse_vec3(const std::string& text) {
    ss::vec3 v(0.0f);
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == end || *p != ',') return std::nullopt;
            ++p;
        }
        auto [q, ec] = std::from_chars(p, end, v[i]);
        if (ec != std::errc() || !std::isfinite(v[i])) return std::nullopt;
        p = q;
    }
    if (p != end) return std::nullopt;
    return v;
}

int bad_option(const std::string& message) {
    std::cerr << "slidestack plan: " << message << "\n";
    return 2;
}

int run_plan(Context& ctx, const PlanOptions& o) {
    game::PlanStart start;
    if (!o.next_dir.empty() && !(start.next_dir = parse_vec3(o.next_dir)))
        return bad_option("--next-dir takes X,Y,Z (three numbers), not '" + o.next_dir + "'");
    if (!o.from.empty() && !(start.from = parse_vec3(o.from)))
        return bad_option("--from takes X,Y,Z (three numbers), not '" + o.from + "'");
    std::optional<ss::vec3> dir;
    if (!o.swipe.empty()) {
        dir = game::swipe_direction(o.swipe);
        if (!dir) return bad_option("--swipe takes L, R, U or D, not '" + o.swipe + "'");
    } else if (start.next_dir) {
        dir = start.next_dir;  // the step after an automatic slide
    } else {
        return bad_option("give --swipe L|R|U|D, or --next-dir X,Y,Z to plan the step after an automatic slide");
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
    if (const auto missing = game::player_problems(*player); !missing.empty()) {
        for (const std::string& m : missing)
            std::cerr << "slidestack plan: " << o.file << ": the player '" << game::object_path(player->object())
                      << "' " << m << "\n";
        return 1;
    }
    const game::SlidePlan p = game::plan_slide(*player, *dir, start);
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
    sub->add_option("--swipe", o->swipe, "L, R, U or D (without it: along --next-dir)");
    sub->add_option("--next-dir", o->next_dir, "X,Y,Z: the follow-up direction an earlier automatic slide left");
    sub->add_option("--from", o->from, "X,Y,Z: start the plan here (the target of the step before)");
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
