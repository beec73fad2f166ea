// A level played headless by swipes with the whole game running: the
// runtime (physics, tweens, controllers, audio on the null driver, store,
// ads), the level scene of assets/layouts/levels.json with its managing
// object, cameras, effects, screens and sound manager, and the one level to
// play in place of the shipped list. What `slidestack play` runs, and what
// the scenario tests drive.
#pragma once

#include "app/context.h"
#include "app/runtime.h"
#include "engine/core/input.h"
#include "game/levels/level_file.h"
#include "game/levels/play_driver.h"

#include <memory>
#include <optional>
#include <string>

namespace app {

struct PlaySessionDef {
    std::string level_file;     // the level to play (a .level file)
    float fps = 60.0f;          // frames per second of the simulation
    bool memory_store = true;   // false: the store of ctx.save_dir
    int level_index = -1;       // >= 0 (a shipped level's index): stored as "level" on a
                                // memory store first, so the screens name it ("Level N+1")
    int map = -1;               // >= 0: the selected map theme on a memory store (owned and
                                // active, as the map shop leaves it)
    game::PlayDriverOptions driver;
};

class PlaySession {
public:
    // Builds the runtime and loads the level scene with the level placed.
    // Throws std::runtime_error naming what failed (an unreadable or bad
    // level file, a broken scene).
    PlaySession(Context& ctx, const PlaySessionDef& def);
    ~PlaySession();

    ss::Engine& engine();
    game::PlayDriver& driver() { return *driver_; }
    ss::ScriptedInput& input() { return input_; }  // the engine's input source
    const game::level::LevelFile& level() const { return level_; }
    game::PlayReport report() const { return driver_->report(&level_); }

private:
    std::unique_ptr<Runtime> rt_;
    std::unique_ptr<ss::SceneLoader> loader_;
    ss::ScriptedInput input_;
    std::unique_ptr<game::PlayDriver> driver_;
    game::level::LevelFile level_;
};

// The scene loader that builds the level scene with `level_file` as its one
// level (in place of the shipped list) and every other scene from its
// layout: what the play session and the editor's play-test load.
std::unique_ptr<ss::SceneLoader> level_scene_loader(const Context& ctx, const std::string& level_file);

// LEVEL as `slidestack play` takes it: an existing file, or a 0-based index
// into the shipped level list (the managing object's LevelsContenu in
// assets/layouts/levels.json). nullopt, with `error` set, when it is neither.
std::optional<std::string> resolve_level(const Context& ctx, const std::string& level, std::string& error);
// The shipped index LEVEL names when it is one (digits only, no file of that name); -1 otherwise.
int shipped_level_index(const std::string& level);

}  // namespace app
