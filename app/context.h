// What every command of the slidestack executable shares: the options of the
// top-level command line and the way to build a running game.
#pragma once

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace ss {
class Engine;
struct AudioDef;
}  // namespace ss

namespace app {

struct Context {
    std::string assets = SLIDESTACK_ASSETS_DIR;  // --assets
    std::string save_dir;                        // --save-dir; empty: the per-user preference path
    unsigned long long seed = 0x5EED;            // --seed
    std::string log_level = "info";              // --log
    bool ads = true;                             // --ads on|off: off makes every ad request unavailable
    float ads_interval = 60.0f;                  // --ads-interval SEC: play between interstitials (none at a retry within SEC / 2)
    int ads_after_levels = 2;                    // --ads-after-levels N: level ends before the first interstitial
    std::vector<float> safe_area{0, 0, 0, 0};    // --safe-area L T R B: screen insets the UI keeps clear, pixels
    int exit_code = 0;                           // set by a subcommand
};

// A game ready to run: engine, services and scene list, owned together.
struct Runtime;
struct RuntimeOptions {
    float fixed_dt = 0.0f;  // > 0: every frame lasts this long
    bool headless = true;
    bool memory_store = false;  // true: a fresh store in memory, whatever the save folder
    // Test overrides. A device opened with these settings (a loopback one a
    // test mixes and listens to) in place of the system's output, its clips
    // synthesized at once; a scene list in place of the assets' scenes.json.
    const ss::AudioDef* audio = nullptr;
    std::string scene_list = {};
    // For rigs that build their small scenes in code: no audio device (sound
    // sources stay silent); the store left as found, without the first-run
    // initialisation; the recording ads service in place of the simulated
    // one (Runtime::recorded_ads); no scene loader or scene list, for the rig
    // to set its own.
    bool sound = true;
    bool first_run = true;
    bool recording_ads = false;
    bool layouts = true;
};
std::unique_ptr<Runtime> make_runtime(Context& ctx, RuntimeOptions opt);
ss::Engine& engine_of(Runtime& rt);

// Registers every component class of the engine and the game (and the level
// file template source) with an engine.
void register_components(ss::Engine& e);
// An engine with every component class and the project's layer names but
// none of the game's services, for tools that touch no saved data.
std::unique_ptr<ss::Engine> make_tool_engine(Context& ctx);

void add_commands(CLI::App& app, Context& ctx);

// Runs a command's body and gives its exit code; when the body throws, the
// error goes to stderr as "slidestack NAME: what" and the code is `failed`.
template <class Body>
int run_reported(const char* name, int failed, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        std::cerr << "slidestack " << name << ": " << e.what() << "\n";
        return failed;
    }
}

}  // namespace app
