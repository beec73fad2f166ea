// slidestack: the game, its headless runner and its tools.
#include "app/options.h"
#include "app/runtime.h"
#include "engine/core/log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace app { int run_window(Context& ctx, const std::string& scene, int frames); }

namespace app {


// Options are parsed into ctx and a few locals, then one of three paths follows: a subcommand has
// already run inside the parse and only its exit code is passed on, a window opens, or a headless
// loop steps the engine a fixed number of times. Bad usage returns 2, and an exception while
// running returns 1.
int main(int argc, char** argv) {
    Context ctx;
    CLI::App cli{"slidestack: swipe the character through the maze, stack the cubes, bridge the gaps"};
    // Zero subcommands is allowed because plain `slidestack` plays the game; two in one call are a
    // parse error.
    cli.require_subcommand(0, 1);
    bool headless = false;
    int frames = 0;
    std::string scene;
    float dt = 0.02f;
    cli.add_flag("--headless", headless, "run the game loop without a window");
    cli.add_option("--frames", frames, "number of frames to run (headless: required; window: 0 runs until closed)")->check(CLI::NonNegativeNumber);
    cli.add_option("--scene", scene, "scene to start with (default: the first of the scene list)")->check(kNotEmptyName);
    cli.add_option("--dt", dt, "seconds per frame in headless runs")->check(kSeconds);
    cli.add_option("--seed", ctx.seed, "random seed (0 to 2^64 - 1)")->check(kWholeU64);
    cli.add_option("--save-dir", ctx.save_dir, "where the saved progress lives")->check(kNotEmptyPath);
    cli.add_option("--assets", ctx.assets, "assets folder")->check(CLI::ExistingDirectory);
    cli.add_option("--log", ctx.log_level, "log level: debug, info, warn, error, off")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}));
    // The check below admits just the two words, so anything other than "on" reaching the
    // comparison is "off".
    cli.add_option_function<std::string>("--ads", [&ctx](const std::string& v) { ctx.ads = v == "on"; },
                                         "simulated advertisements: on (default) or off (every request unavailable)")
        ->check(CLI::IsMember({"on", "off"}));
    cli.add_option("--ads-interval", ctx.ads_interval,
                   "seconds of play between two full-screen ads (default 60); none at a retry within half of it")
        ->check(CLI::Range(0.0, 86400.0));
    cli.add_option("--ads-after-levels", ctx.ads_after_levels, "levels played in a run before the first full-screen ad (default 2)")
        ->check(CLI::Range(0, 1000000));
    // Either all four numbers are given or the option is an error.
    cli.add_option("--safe-area", ctx.safe_area, "screen insets the UI keeps clear, pixels: left top right bottom (a notch, a home bar)")
        ->expected(4)->check(kFinite)->check(CLI::Range(0.0, 10000.0));
    add_commands(cli, ctx);

    try {
        std::vector<std::string> words = arrange_arguments(argc, argv);
        std::reverse(words.begin(), words.end());  // CLI11 takes them last first
        cli.parse(std::move(words));
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help, with exit code 0, so that stays a success; its various
        // error codes all become 2.
        return cli.exit(e) == 0 ? 0 : 2;
    }
    // Subcommand callbacks run during cli.parse and set up their own log, so this return must come
    // before init_log and the game itself.
    if (!cli.get_subcommands().empty()) return ctx.exit_code;
    ss::init_log(ctx.log_level.c_str());

    try {
        if (!headless) {
            const char* display = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            // A variable that is set but empty counts as no display.
            if ((display && *display) || (wayland && *wayland)) return run_window(ctx, scene, frames);
            std::cerr << "slidestack: no display found (DISPLAY is not set); running headless for "
                      << (frames > 0 ? frames : 600) << " frames instead\n";
            if (frames == 0) frames = 600;
        }
        // Zero frames gets here only with --headless, since the fallback above has already put 600
        // in place of 0.
        if (frames <= 0) {
            std::cerr << "slidestack: --headless needs --frames N\n";
            return 2;
        }
        auto rt = make_runtime(ctx, {dt, true});
        ss::Engine& e = rt->engine;
        if (scene.empty()) {
            // Calling front() on an empty list is undefined, so this test has to come first.
            if (e.scene_list().empty()) throw std::runtime_error("the scene list is empty");
            scene = e.scene_list().front().name;
        }
        e.load_scene_now(scene);
        // A failed load is read from scene_error(); throwing sends it to the handler below, for
        // exit code 1.
        if (!e.scene_error().empty()) throw std::runtime_error(e.scene_error());
        const auto t0 = std::chrono::steady_clock::now();
        // Each step advances by dt, not by the clock: 600 frames at 0.02 play 12 seconds of game
        // time, however quickly they run.
        for (int i = 0; i < frames; ++i) e.frame(dt);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        spdlog::info("ran {} frames of scene '{}' in {:.1f} ms ({} objects)", frames, scene, ms, e.object_count());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "slidestack: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace app
