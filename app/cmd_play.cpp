// `slidestack play LEVEL --swipes "R U L D" [--json] [--fps N] [--save-dir DIR]`:
// plays a level headless with the real components and prints the outcome
// (docs/play.md). LEVEL is a level file or a 0-based index into the shipped
// list. Without --save-dir it plays on a fresh in-memory store, so the
// player's progress is never touched. Exit 0 after playing (whatever the
// outcome), 2 on a bad swipe, a missing, unreadable or bad level or a bad
// option, 1 when the game cannot start (a broken levels.json is named) or,
// with --save-dir, when the progress could not be saved (a full disk).
#include "app/play_session.h"
#include "engine/core/log.h"
#include "engine/layout/layout.h"
#include "engine/store/store.h"
#include "game/levels/level_compiler.h"

#include <nlohmann/json.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace app {

namespace fs = std::filesystem;

namespace {

fs::path scene_layout(const Context& ctx) { return fs::path(ctx.assets) / "layouts" / "levels.json"; }

// The level scene's layout as JSON; a file that is not JSON is named.
nlohmann::json parse_layout(const fs::path& path) {
    const std::string text = game::level::read_text_file(path.string());
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(path.string() + ": not a valid layout: " + e.what());
    }
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        throw std::runtime_error(path.string() + ": not a valid layout: no list of objects");
    return doc;
}

// The level scene's layout with the managing object's level list replaced
// by one level file (given as an absolute path, so it resolves from anywhere).
std::string level_scene_json(const Context& ctx, const std::string& level_file) {
    const fs::path path = scene_layout(ctx);
    nlohmann::json doc = parse_layout(path);
    bool found = false;
    for (auto& obj : doc["objects"])
        for (auto& comp : obj.value("components", nlohmann::json::array()))
            if (comp.value("class", "") == "GameManager") found = true;
    if (!found) throw std::runtime_error(path.string() + ": no GameManager in the level scene");
    for (auto& obj : doc["objects"]) {
        if (!obj.contains("components")) continue;
        for (auto& comp : obj["components"])
            if (comp.value("class", "") == "GameManager")
                comp["LevelsContenu"] = nlohmann::json::array({fs::absolute(level_file).lexically_normal().string()});
    }
    return doc.dump();
}

// Loads "Levels" from the patched layout and every other scene as usual.
class PlayLoader : public ss::SceneLoader {
public:
    PlayLoader(std::string json, std::string label) : json_(std::move(json)), label_(std::move(label)) {}
    std::unique_ptr<ss::ScenePreparation> prepare(ss::Engine& e, const ss::SceneInfo& s) override {
        if (s.name != "Levels") return layouts_.prepare(e, s);
        return std::make_unique<Prep>(json_, label_);
    }

private:
    struct Prep : ss::ScenePreparation {
        Prep(const std::string& j, const std::string& l) : json(j), label(l) {}
        float step() override { return 1.0f; }
        void build(ss::Engine& e) override { ss::layout::build_string(e, json, label); }
        const std::string& json;
        const std::string& label;
    };
    std::string json_, label_;
    ss::layout::SceneLoaderFromLayouts layouts_;
};

}  // namespace

PlaySession::PlaySession(Context& ctx, const PlaySessionDef& def) {
    game::level::ParseResult parsed = game::level::parse_level(game::level::read_text_file(def.level_file));
    if (!parsed.ok()) throw game::level::LevelFileError(def.level_file, std::move(parsed));
    level_ = parsed.level;
    const float dt = 1.0f / def.fps;
    rt_ = make_runtime(ctx, {dt, true, def.memory_store});
    ss::Engine& e = rt_->engine;
    loader_ = level_scene_loader(ctx, def.level_file);
    e.set_scene_loader(loader_.get());
    e.set_input_source(&input_);
    if (def.level_index >= 0 && def.memory_store)
        if (ss::Store* store = e.service<ss::Store>()) store->set_int("level", def.level_index);
    if (def.map >= 0 && def.memory_store)
        if (ss::Store* store = e.service<ss::Store>())
            for (const char* key : {"activmap", "activmaterial", "activmaterialdiban"}) store->set_int(key, def.map);
    e.load_scene_now("Levels");
    if (!e.scene_error().empty()) throw std::runtime_error(e.scene_error());
    driver_ = std::make_unique<game::PlayDriver>(e, input_, dt, def.driver);
    driver_->start();
}

std::unique_ptr<ss::SceneLoader> level_scene_loader(const Context& ctx, const std::string& level_file) {
    return std::make_unique<PlayLoader>(level_scene_json(ctx, level_file), scene_layout(ctx).string());
}

PlaySession::~PlaySession() {
    driver_.reset();
    if (rt_) {
        rt_->engine.set_input_source(nullptr);
        rt_.reset();  // before the loader and the input it points at
    }
}

ss::Engine& PlaySession::engine() { return rt_->engine; }

int shipped_level_index(const std::string& level) {
    std::error_code ec;
    if (level.empty() || level.size() >= 10 || fs::is_regular_file(level, ec)) return -1;
    for (char c : level)
        if (c < '0' || c > '9') return -1;
    return std::stoi(level);
}

std::optional<std::string> resolve_level(const Context& ctx, const std::string& level, std::string& error) {
    std::error_code ec;
    if (fs::is_regular_file(level, ec)) {
        if (std::ifstream(level, std::ios::binary)) return level;
        error = "cannot read the level file '" + level + "'";
        return std::nullopt;
    }
    const bool digits = !level.empty() && level.size() < 10 &&
                        std::all_of(level.begin(), level.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) {
        error = fs::exists(level, ec) ? "'" + level + "' is not a level file"
                                      : "no level file '" + level + "' (LEVEL is a .level file or an index into the shipped list)";
        return std::nullopt;
    }
    const fs::path layout = scene_layout(ctx);
    nlohmann::json doc = parse_layout(layout);
    std::vector<std::string> list;
    for (auto& obj : doc["objects"])
        for (auto& comp : obj.value("components", nlohmann::json::array()))
            if (comp.value("class", "") == "GameManager")
                for (auto& entry : comp.value("LevelsContenu", nlohmann::json::array())) list.push_back(entry.get<std::string>());
    const size_t index = std::stoul(level);
    if (index >= list.size()) {
        error = "no shipped level " + level + ": the list in " + layout.string() + " has " + std::to_string(list.size()) +
                " levels (0 to " + std::to_string(list.empty() ? 0 : list.size() - 1) + ")";
        return std::nullopt;
    }
    return (layout.parent_path() / list[index]).lexically_normal().string();
}

namespace {

struct PlayOptions {
    std::string level;
    std::string swipes;
    bool json = false;
    float fps = 60.0f;
};

int run_play(Context& ctx, const PlayOptions& o) {
    std::string bad;
    const auto swipes = game::parse_swipes(o.swipes, bad);
    if (!swipes) {
        std::cerr << "slidestack play: --swipes takes L, R, U or D (or left, right, up, down), not '" << bad << "'\n";
        return 2;
    }
    if (!(o.fps >= 1.0f && o.fps <= 1000.0f)) {
        std::cerr << "slidestack play: --fps takes 1 to 1000 frames per second\n";
        return 2;
    }
    std::string error;
    const auto file = resolve_level(ctx, o.level, error);
    if (!file) {
        std::cerr << "slidestack play: " << error << "\n";
        return 2;
    }
    std::unique_ptr<PlaySession> session;
    try {
        PlaySessionDef def;
        def.level_file = *file;
        def.fps = o.fps;
        def.memory_store = ctx.save_dir.empty();
        def.level_index = shipped_level_index(o.level);
        session = std::make_unique<PlaySession>(ctx, def);
    } catch (const game::level::LevelFileError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    session->driver().play(*swipes);
    const game::PlayReport r = session->report();
    if (o.json) {
        std::cout << game::report_json(r) << "\n";
    } else {
        std::cout << "level:           " << session->level().name << " (" << *file << ")\n" << game::report_text(r);
    }
    // Played on a save folder: the outcome counts only once it is saved.
    const ss::Store* store = session->engine().service<ss::Store>();
    if (!ctx.save_dir.empty() && store && (!store->persistent() || store->write_failures() > 0)) {
        std::cerr << "slidestack play: the progress could not be saved to " << ctx.save_dir << " ("
                  << (store->persistent() ? std::to_string(store->write_failures()) + " write(s) failed"
                                          : store->open_problem())
                  << ")\n";
        return 1;
    }
    return 0;
}

}  // namespace

void add_command_play(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<PlayOptions>();
    CLI::App* sub = app.add_subcommand("play", "play a level headless by swipes and show the outcome "
                                               "(with --save-dir DIR: on the saved progress in DIR; else a fresh store in memory)");
    sub->add_option("level", o->level, "level file (.level) or 0-based index into the shipped list")->required();
    sub->add_option("--swipes", o->swipes, "swipes in order: L R U D (or left right up down)")->required();
    sub->add_flag("--json", o->json, "print the outcome as one JSON object");
    sub->add_option("--fps", o->fps, "frames per second of the simulation (the game's fixed step stays 0.02 s)");
    sub->callback([&ctx, o] {
        // The outcome is the only thing on stdout (--json output stays one
        // JSON object); the game's log lines go to stderr.
        if (!spdlog::get("play")) spdlog::set_default_logger(spdlog::stderr_color_st("play"));
        ss::init_log(ctx.log_level == "info" ? "warn" : ctx.log_level.c_str());
        try {
            ctx.exit_code = run_play(ctx, *o);
        } catch (const std::exception& e) {
            std::cerr << "slidestack play: " << e.what() << "\n";
            ctx.exit_code = 1;
        }
    });
}

}  // namespace app
