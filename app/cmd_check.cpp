// `slidestack check FILE...`: validates level files (.level) and JSON
// layouts (.json). Every problem is printed as "file:line:col: message";
// warnings as "file:line:col: warning: message". Exit 0 when every file is
// valid (warnings allowed), 1 otherwise.
//
// A JSON layout that passes the layout and piece rules is then built in a
// scratch engine (its log silenced), as `plan` and the game build it, and
// checked as it stands:
//   - every player (PlayerControl) for the parts the planner and the motion
//     need on the player's object: a RigidBody, a MeshRenderer and a
//     character_model; and a scene that plays (a player or a GameManager)
//     for its SoundManager component (every swipe plays a sound through it);
//   - every Button for its method: a component on the button's target (of
//     the named class, if one is named) whose class has that button method.
// Each problem is an error at the component in the file (1:1 for one that
// comes from a template in another file).
#include "app/context.h"
#include "engine/anim/anim_controller.h"
#include "engine/core/log.h"
#include "engine/layout/layout.h"
#include "engine/physics/physics.h"
#include "engine/render/camera_rig.h"
#include "engine/render/render_data.h"
#include "engine/ui/ui.h"
#include "game/feedback/sound_manager.h"
#include "game/progress/game_manager.h"
#include "game/levels/level_check.h"
#include "game/levels/level_compiler.h"
#include "game/levels/level_plan.h"
#include "game/play/player_control.h"

#include <nlohmann/json.hpp>

#include <algorithm>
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

// The JSON pointers of the components of class `cls` among the layout's
// objects, each with the object's path of names.
void find_components(const nlohmann::json& o, const std::string& cls, const std::string& ptr, const std::string& path,
                     int depth, std::vector<std::pair<std::string, std::string>>& out) {
    if (!o.is_object() || depth > 256) return;
    std::string name = "Object";
    if (auto n = o.find("name"); n != o.end() && n->is_string()) name = n->get<std::string>();
    const std::string here = path.empty() ? name : path + "/" + name;
    if (auto c = o.find("components"); c != o.end() && c->is_array())
        for (size_t i = 0; i < c->size(); ++i)
            if (auto k = (*c)[i].find("class"); k != (*c)[i].end() && *k == cls)
                out.emplace_back(here, ptr + "/components/" + std::to_string(i));
    if (auto ch = o.find("children"); ch != o.end() && ch->is_array())
        for (size_t i = 0; i < ch->size(); ++i)
            find_components((*ch)[i], cls, ptr + "/children/" + std::to_string(i), here, depth + 1, out);
}

// Where the components of one class stand in the layout's text.
struct Places {
    const std::string& text;
    std::vector<std::pair<std::string, std::string>> found;  // object path, pointer
    Places(const std::string& t, const nlohmann::json& doc, const std::string& cls) : text(t) {
        if (doc.is_object())
            if (auto objs = doc.find("objects"); objs != doc.end() && objs->is_array())
                for (size_t i = 0; i < objs->size(); ++i)
                    find_components((*objs)[i], cls, "/objects/" + std::to_string(i), "", 0, found);
    }
    // "line:col" of the component on the object at `who` (the first of the
    // class there), else of the file's start.
    std::string at(const std::string& who) const {
        std::pair<int, int> lc{1, 1};
        for (const auto& [obj, ptr] : found)
            if (obj == who) { lc = game::level::locate_json_pointer(text, ptr).value_or(lc); break; }
        return std::to_string(lc.first) + ":" + std::to_string(lc.second);
    }
};

// Every component of class T in the scene, on active and inactive objects
// alike (panels wait switched off until they are shown).
template <class T>
std::vector<T*> every(ss::Engine& e) {
    std::vector<T*> out;
    std::vector<ss::ObjectRef> todo = e.roots();
    std::reverse(todo.begin(), todo.end());  // in the file's order
    while (!todo.empty()) {
        const ss::ObjectRef o = todo.back();
        todo.pop_back();
        for (ss::Component* c : o.components())
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        for (int i = o.child_count() - 1; i >= 0; --i) todo.push_back(o.child(i));
    }
    return out;
}

// What a button's click would not find: the target's component with the method.
std::string button_problem(const ss::ui::Button& b) {
    if (b.method.empty()) return "";
    const ss::ObjectRef t = b.target.empty() ? b.object() : b.target;
    if (!t.alive()) return "targets an object that is gone";
    bool class_seen = false;
    for (ss::Component* c : t.components()) {
        const ss::ComponentClass& cls = c->component_class();
        if (!b.component.empty() && cls.name != b.component) continue;
        class_seen = true;
        if (cls.method(b.method)) return "";
    }
    std::string what = "'" + b.method + "'";
    if (!b.component.empty() && !class_seen)
        return "calls " + what + " on a " + b.component + " component, and '" + t.name() + "' has none";
    if (!b.component.empty()) return "calls " + what + ", which class " + b.component + " has no button method of";
    return "calls " + what + ", and no component on '" + t.name() + "' has that button method";
}

// What the players, the sound manager and the buttons of a valid layout
// lack, as "file:line:col: ..." errors.
std::vector<std::string> check_scene(Context& ctx, const std::string& path) {
    std::vector<std::string> errors;
    const std::string text = game::level::read_text_file(path);
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    const Places players(text, doc, "PlayerControl"), buttons(text, doc, "Button"), managers_at(text, doc, "GameManager");

    std::unique_ptr<ss::Engine> engine = make_tool_engine(ctx);
    ss::PhysicsWorld world(*engine);
    engine->add_system(&world);
    try {
        QuietLog quiet;
        ss::layout::build_file(*engine, path);
    } catch (const std::exception& e) {
        errors.push_back(path + ":1:1: cannot build the layout: " + e.what());
    }
    const auto pcs = engine->find_components<game::PlayerControl>();
    for (ss::Ref<game::PlayerControl> pc : pcs) {
        const std::vector<std::string> missing = game::player_problems(*pc);
        const std::string who = game::object_path(pc->object());
        for (const std::string& m : missing)
            errors.push_back(path + ":" + players.at(who) + ": the player '" + who + "' " + m);
    }
    // A scene that plays (a player, or the game manager that places the
    // levels' players) needs the sound manager: every swipe plays through it.
    const auto managers = every<game::GameManager>(*engine);
    if ((!pcs.empty() || !managers.empty()) && every<game::SoundManager>(*engine).empty()) {
        const ss::ObjectRef named = engine->find("SoundManager");
        const std::string where = pcs.empty() ? managers_at.at(game::object_path(managers.front()->object()))
                                              : players.at(game::object_path(pcs.front()->object()));
        errors.push_back(path + ":" + where + ": the scene has no SoundManager component" +
                         (named.alive() ? " (its object 'SoundManager' lacks it)" : "") +
                         ": every swipe plays a sound through it, and fails without it");
    }
    for (ss::ui::Button* b : every<ss::ui::Button>(*engine)) {
        const std::string problem = button_problem(*b);
        if (problem.empty()) continue;
        const std::string who = game::object_path(b->object());
        errors.push_back(path + ":" + buttons.at(who) + ": the button '" + who + "' " + problem);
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
                    if (r.ok()) r.errors = check_scene(ctx, f);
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
