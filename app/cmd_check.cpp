// `slidestack check FILE...`: validates level files (.level) and JSON
// layouts (.json). Every problem is printed as "file:line:col: message";
// warnings as "file:line:col: warning: message". Exit 0 when every file is
// valid (warnings allowed), 1 otherwise.
//
// A JSON layout that passes the layout and piece rules is then built in a
// scratch engine (its log silenced), as `plan` and the game build it, and
// every player in it (PlayerControl) is checked for the parts the planner
// and the motion need on the player's object: a RigidBody, a MeshRenderer
// and a character_model. Each missing part is an error at the player's
// PlayerControl in the file.
#include "app/context.h"
#include "engine/anim/anim_controller.h"
#include "engine/core/log.h"
#include "engine/layout/layout.h"
#include "engine/physics/physics.h"
#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"
#include "game/levels/level_check.h"
#include "game/levels/level_compiler.h"
#include "game/levels/level_plan.h"
#include "game/play/player_control.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <memory>

namespace app {

namespace {

// Silences the default logger for a scope: building a layout outside the
// game runs hooks that miss the game's services and say so.
struct QuietLog {
    spdlog::level::level_enum was = spdlog::default_logger()->level();
    QuietLog() { spdlog::default_logger()->set_level(spdlog::level::off); }
    ~QuietLog() { spdlog::default_logger()->set_level(was); }
};

// The JSON pointers of the PlayerControl components among the layout's
// objects, each with the object's path of names.
void find_players(const nlohmann::json& o, const std::string& ptr, const std::string& path, int depth,
                  std::vector<std::pair<std::string, std::string>>& out) {
    if (!o.is_object() || depth > 256) return;
    std::string name = "Object";
    if (auto n = o.find("name"); n != o.end() && n->is_string()) name = n->get<std::string>();
    const std::string here = path.empty() ? name : path + "/" + name;
    if (auto c = o.find("components"); c != o.end() && c->is_array())
        for (size_t i = 0; i < c->size(); ++i)
            if (auto k = (*c)[i].find("class"); k != (*c)[i].end() && *k == "PlayerControl")
                out.emplace_back(here, ptr + "/components/" + std::to_string(i));
    if (auto ch = o.find("children"); ch != o.end() && ch->is_array())
        for (size_t i = 0; i < ch->size(); ++i)
            find_players((*ch)[i], ptr + "/children/" + std::to_string(i), here, depth + 1, out);
}

// What each player of a valid layout lacks, as "file:line:col: ..." errors.
std::vector<std::string> check_players(Context& ctx, const std::string& path) {
    std::vector<std::string> errors;
    const std::string text = game::level::read_text_file(path);
    std::vector<std::pair<std::string, std::string>> in_file;  // object path, pointer
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_object())
        if (auto objs = doc.find("objects"); objs != doc.end() && objs->is_array())
            for (size_t i = 0; i < objs->size(); ++i)
                find_players((*objs)[i], "/objects/" + std::to_string(i), "", 0, in_file);

    std::unique_ptr<ss::Engine> engine = make_tool_engine(ctx);
    ss::PhysicsWorld world(*engine);
    engine->add_system(&world);
    try {
        QuietLog quiet;
        ss::layout::build_file(*engine, path);
    } catch (const std::exception& e) {
        errors.push_back(path + ":1:1: cannot build the layout: " + e.what());
    }
    for (ss::Ref<game::PlayerControl> pc : engine->find_components<game::PlayerControl>()) {
        const std::vector<std::string> missing = game::player_problems(*pc);
        if (missing.empty()) continue;
        const std::string who = game::object_path(pc->object());
        std::pair<int, int> lc{1, 1};
        for (const auto& [obj, ptr] : in_file)
            if (obj == who) lc = game::level::locate_json_pointer(text, ptr).value_or(lc);
        for (const std::string& m : missing)
            errors.push_back(path + ":" + std::to_string(lc.first) + ":" + std::to_string(lc.second) + ": the player '" +
                             who + "' " + m);
    }
    return errors;
}

}  // namespace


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
                    if (r.ok()) r.errors = check_players(ctx, f);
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
